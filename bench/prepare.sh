# Sourced first by the bench scripts, with $root set to the project's root:
# installs what building and benchmarking take (scripts/packages.sh) and sets
# $build, the bench's build folder (build-bench/, or CTPS_BENCH_BUILD_DIR).
. "$root/scripts/packages.sh"
ctps_install_packages build bench
build=${CTPS_BENCH_BUILD_DIR:-$root/build-bench}

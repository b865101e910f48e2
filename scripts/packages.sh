# The Debian packages the project builds, tests and prints with. Sourced by
# the scripts; installs what is missing (as root), or says what to install.
CTPS_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 libpq-dev postgresql
  nlohmann-json3-dev libfmt-dev libcli11-dev
  zlib1g-dev fonts-dejavu-core qpdf
  libharfbuzz-dev libfontconfig-dev libunibreak-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils clang libclang-rt-14-dev
  libqpdf-dev
  dpkg-dev time
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 zip
)

ctps_install_packages() {
  local missing=()
  local p
  for p in "${CTPS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || return 1
  apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

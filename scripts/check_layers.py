#!/usr/bin/env python3
"""The layer check: every project include follows the build's links.

    scripts/check_layers.py BUILD_DIR

Reads BUILD_DIR/layer_map.txt (cmake/layer_map.cmake writes it when the
build is configured) and fails, naming each fault, when
  - a source or header includes "host/...", "plugin/...", "app/...",
    "demo/...", "bench/..." or "fuzz/..." from a target that does not link
    (directly or through what it links) the target that header belongs to;
  - a target of the plug-in (CTPS_SDK_ONLY) includes a host header outside
    the SDK, the headers libnrwhost installs;
  - a header of the SDK includes a host header outside it, so that the
    installed set would not stand alone;
  - an included header does not exist;
  - a .cpp under one of those folders or tests/ is named in no CMakeLists.txt
    of its folder or the folders above it.
A file belongs to the targets that list it, or else to those that list a file
of its folder (or of the nearest folder above that has one). Folders no
configured target lists (bench/ and fuzz/ unless they are built) are left
out of the include check.
"""
import os
import re
import sys
from collections import defaultdict

CHECKED_PREFIXES = ("host/", "plugin/", "app/", "demo/", "bench/", "fuzz/")
SOURCE_ROOTS = ("host", "plugin", "app", "demo", "tests", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
NAME = re.compile(r"[A-Za-z0-9_.+-]+(?:::[A-Za-z0-9_.+-]+)*")


def read_map(path):
    sources = defaultdict(set)
    links = defaultdict(set)
    sdk_only = set()
    sdk_headers = set()
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            parts = line.rstrip("\n").split(" ", 2)
            if parts[0] == "source":
                sources[parts[1]].add(parts[2])
            elif parts[0] == "link":
                links[parts[1]].add(parts[2])
            elif parts[0] == "sdk_only":
                sdk_only.add(parts[1])
            elif parts[0] == "sdk_header":
                sdk_headers.add(parts[1])
    targets = set(sources) | set(links) | sdk_only
    # A link item may be wrapped in generator expressions; the targets it
    # names are what count.
    linked = {t: {n for item in items for n in NAME.findall(item) if n in targets} for t, items in links.items()}
    return sources, linked, sdk_only, sdk_headers


def closure(target, linked, memo):
    if target not in memo:
        memo[target] = {target}
        for below in linked.get(target, ()):
            memo[target] |= closure(below, linked, memo)
    return memo[target]


def owners_by_folder(sources):
    folders = defaultdict(set)
    files = defaultdict(set)
    for target, paths in sources.items():
        for path in paths:
            files[path].add(target)
            folders[os.path.dirname(path)].add(target)
    return files, folders


def owners(path, files, folders):
    if path in files:
        return files[path]
    folder = os.path.dirname(path)
    while folder:
        if folder in folders:
            return folders[folder]
        folder = os.path.dirname(folder)
    return set()


def project_files(root):
    for top in SOURCE_ROOTS:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def listed_in_cmake(path, cmake_words):
    folder = os.path.dirname(path)
    while True:
        words = cmake_words(folder)
        if os.path.relpath(path, folder or ".") in words:
            return True
        if not folder:
            return False
        folder = os.path.dirname(folder)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_layers.py BUILD_DIR")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sources, linked, sdk_only, sdk_headers = read_map(os.path.join(sys.argv[1], "layer_map.txt"))
    files, folders = owners_by_folder(sources)
    memo = {}
    faults = []

    words_of = {}

    def cmake_words(folder):
        if folder not in words_of:
            path = os.path.join(root, folder, "CMakeLists.txt")
            text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
            text = re.sub(r"#.*", "", text)
            words_of[folder] = set(re.split(r'[\s()"]+', text))
        return words_of[folder]

    for path in project_files(root):
        if path.endswith(".cpp") and not listed_in_cmake(path, cmake_words):
            faults.append(f"{path}: named in no CMakeLists.txt")
        includers = owners(path, files, folders)
        if not includers:
            continue
        # A file this build does not compile (another platform's) belongs to
        # one of its folder's targets, which one is not known here: its
        # includes need only follow the links of one of them.
        one_of = path not in files
        with open(os.path.join(root, path), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match or not match.group(1).startswith(CHECKED_PREFIXES):
                    continue
                header = match.group(1)
                where = f"{path}:{number}"
                # The tests' own folder is on their include path, after the root.
                if not os.path.exists(os.path.join(root, header)) and path.startswith("tests/"):
                    if os.path.exists(os.path.join(root, "tests", header)):
                        header = "tests/" + header
                if not os.path.exists(os.path.join(root, header)):
                    faults.append(f"{where}: {header} does not exist")
                    continue
                wanted = owners(header, files, folders)
                found = []
                for target in sorted(includers):
                    if target in sdk_only and header.startswith("host/"):
                        if header not in sdk_headers:
                            found.append(f"{where}: {header} is not in the SDK ({target} includes the SDK alone)")
                        continue
                    if wanted and not wanted & closure(target, linked, memo):
                        found.append(f"{where}: {header} belongs to {', '.join(sorted(wanted))}, "
                                     f"which {target} does not link")
                if not one_of or len(found) == len(includers):
                    faults.extend(found)
    for header in sorted(sdk_headers):
        with open(os.path.join(root, header), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if match and match.group(1).startswith("host/") and match.group(1) not in sdk_headers:
                    faults.append(f"{header}:{number}: {match.group(1)} is not in the SDK, which includes it")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(f"layer check: {len(faults)} fault(s)")
    print("layer check: ok")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, when any is missing; with every package
# present it changes nothing and needs no root.
# Usage: tools/install_packages.sh [PURPOSE...]
#   --suite    build yex and the intake suite (the `suite` preset)
#   --tests    build and run the project's own tests
#   --bench    build the benchmarks and run their scripts (bench/README.md)
#   --fuzz     build the libFuzzer targets with clang (fuzz/run_all.sh)
#   --windows  cross-build for Windows and run the tests under Wine (the `windows` preset)
#   --bazel    build and test with Bazel, offline, and check its shards (tools/bazel_test.sh)
# Several purposes may be given. Without one: --tests --bench, what the `default` and `dev`
# presets build (run_suite.sh and run_tests.sh build everything).
set -euo pipefail

# Every purpose builds with these: CMake, Ninja and g++; terminfo for the console colours;
# libbacktrace's sources (GCC's source archive) and the tool that applies its fix, for the
# backtraces of failure reports (cmake/libbacktrace.cmake).
packages=(cmake ninja-build g++ libncurses-dev gcc-12-source patch)

# Adds what one purpose needs besides the packages above; one line per purpose.
add_purpose() {
  case "$1" in
    --suite) ;;
    # googletest: its samples, built unchanged against the GoogleTest front.
    --tests) packages+=(libgtest-dev libgmock-dev googletest nlohmann-json3-dev libxml2-utils python3 python3-jsonschema) ;;
    # doctest and Catch2 2, for the fronts against the frameworks (bench/run_front_bench.py).
    --bench) packages+=(libbenchmark-dev libgtest-dev python3 bats valgrind catch2 doctest-dev) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # The cross compiler, Wine to run its output, and GoogleTest's sources to build for Windows.
    --windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest nlohmann-json3-dev) ;;
    # Debian's build of Bazel 4.2 and its Java rules (the workspace needs nothing from the
    # internet), and what the shard check reads the documents with.
    --bazel) packages+=(bazel-bootstrap bazel-rules-java python3 libxml2-utils) ;;
    *)
      echo "error: unknown purpose $1 (see the top of $0)" >&2
      exit 2
      ;;
  esac
}

if [ $# -eq 0 ]; then
  set -- --tests --bench
fi
for purpose in "$@"; do
  add_purpose "$purpose"
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1 && [[ " ${missing[*]} " != *" $p "* ]]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  # Not root: through sudo when there is one, otherwise say what to install.
  as_root=()
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "error: missing Debian packages: ${missing[*]}" >&2
      echo "install them as root: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

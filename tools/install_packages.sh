#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Usage: tools/install_packages.sh [--windows | --bazel]
#   --windows adds the cross compiler and Wine, --bazel adds Bazel (tools/bazel_test.sh)
set -euo pipefail

packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
          libxml2-utils bats python3 nlohmann-json3-dev python3-jsonschema libclang-rt-14-dev)
# libbacktrace's sources (GCC's source archive) and the tool that applies its fix, for the
# backtraces of failure reports (cmake/libbacktrace.cmake).
packages+=(gcc-12-source patch)
if [ "${1:-}" = "--windows" ]; then
  # The Windows cross build and Wine to run it; googletest ships the sources built for Windows.
  packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest)
fi
if [ "${1:-}" = "--bazel" ]; then
  # Debian's build of Bazel 4.2; the workspace needs nothing from the internet.
  packages+=(bazel-bootstrap)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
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

#!/usr/bin/env bash
# Installs what is missing, builds everything with the default preset and runs all tests.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_packages.sh
exec cmake --workflow --preset default

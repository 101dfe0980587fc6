#!/usr/bin/env bash
# Installs what is missing, builds everything with the default preset and runs the intake suite
# against the built `yex`.
# Arguments are passed to the suite's harness, e.g. `./run_suite.sh --test-threads 1`.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_packages.sh
# Build output goes to standard error, so that standard output carries only the suite's report.
cmake --preset default >&2
cmake --build --preset default >&2
export BIN_EXE_yex="$PWD/build/default/bin/yex"
exec "$PWD/build/default/bin/new_alarm_intake" "$@"

#!/usr/bin/env bash
# Builds everything with the default preset and runs the intake suite against the built `yex`.
# Arguments are passed to the suite's harness, e.g. `./run_suite.sh --test-threads 1`.
set -euo pipefail
cd "$(dirname "$0")"
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
export BIN_EXE_yex="$PWD/build/default/bin/yex"
exec "$PWD/build/default/bin/new_alarm_intake" "$@"

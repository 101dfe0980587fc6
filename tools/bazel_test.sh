#!/usr/bin/env bash
# Builds and tests the project with Bazel, offline, then checks what Bazel's test protocol left:
# every test of the sharded targets in exactly one shard's test.xml, every document valid against
# the Jenkins JUnit schemas, and a `--test_filter` run that names the chosen test only.
# Usage: tools/bazel_test.sh   (from anywhere; exits non-zero with a message on any failure)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install_packages.sh --bazel

# The sharded targets whose documents are checked.
targets=(//tests:new_alarm_intake //tests:trivial_table)
filtered_target=//tests:new_alarm_intake

step() { printf '\n---- bazel: %s ----\n' "$*"; }
die() { echo "error: $*" >&2; exit 1; }
# Checks that fail are named at the end; the later checks still run.
failed=()

step "the shard check's own tests"
python3 tools/check_bazel_shards_test.py || die "tools/check_bazel_shards.py fails its own tests"

# The server holds a JVM's memory: it goes when the checks end, however they end.
trap 'bazel shutdown >/dev/null 2>&1 || true' EXIT

step "bazel test //... (test results not taken from the cache)"
bazel test --cache_test_results=no //... || die "bazel test //... failed (logs under bazel-testlogs/)"

bin=$(bazel info bazel-bin)
testlogs=$(bazel info bazel-testlogs)

step "each test in exactly one shard, documents valid"
python3 tools/check_bazel_shards.py --bin "$bin" --testlogs "$testlogs" "${targets[@]}" ||
  failed+=("the shards' test.xml documents of ${targets[*]}")

# A test whose name is no part of another's, so that a filter by it selects it alone.
executable="$bin/${filtered_target#//}"
executable="${executable/://}"
mapfile -t names < <("$executable" --list | sed -n 's/: test$//p')
only=""
for candidate in "${names[@]}"; do
  unique=1
  for other in "${names[@]}"; do
    if [ "$other" != "$candidate" ] && [[ "$other" == *"$candidate"* ]]; then unique=0; fi
  done
  if [ "$unique" = 1 ]; then only="$candidate"; break; fi
done
[ -n "$only" ] || die "$filtered_target lists no test whose name is no part of another's"

step "bazel test $filtered_target --test_filter=$only"
bazel test --cache_test_results=no "$filtered_target" --test_filter="$only" ||
  die "bazel test $filtered_target --test_filter=$only failed"
python3 tools/check_bazel_shards.py --bin "$bin" --testlogs "$testlogs" --only "$only" "$filtered_target" ||
  failed+=("the documents of $filtered_target --test_filter=$only")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'error: wrong (see above): %s\n' "${failed[@]}" >&2
  exit 1
fi
step "ok"

#!/usr/bin/env bash
# Builds the fuzz targets with clang into build/fuzz and runs each for SECONDS (default 60).
# New inputs go to build/fuzz/corpus/<target>; the seeds in fuzz/corpus/<target> are read only.
# A target's standard output (e.g. the help text that parse_run_options prints for -h) is dropped;
# libFuzzer reports on standard error. A crash leaves its input in build/fuzz/artifacts/<target>/ and makes the script fail: fix the
# fault and copy the input into fuzz/corpus/<target>/ as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
targets=(escape_json_string decode_utf8_lossy debug_quote yex_arguments yex_body)
targets+=(parse_run_options)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNAI_BUILD_FUZZ=ON -DNAI_BUILD_TESTS=OFF -DNAI_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}"

failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  printf '\n==== fuzzing %s for %ss ====\n' "$target" "$seconds"
  if ! "$build/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
      "$build/corpus/$target" "fuzz/corpus/$target" >/dev/null; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found crashes in: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzzing clean: ${targets[*]}"

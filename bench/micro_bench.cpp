// Micro-benchmarks of the text helpers that every report goes through.
//   build/default/bin/micro_bench

#include <benchmark/benchmark.h>

#include <string>

#include "harness/json_text.hpp"
#include "harness/text.hpp"

namespace {

// About 4 KiB of what tests typically print: ASCII lines with the odd quote and tab.
std::string typical_output() {
  std::string text;
  while (text.size() < 4096) text += "thread 'stdin_body_accepted' panicked: expected \"ok\"\tgot 1\n";
  return text;
}

std::string control_heavy() {
  std::string text;
  for (int i = 0; text.size() < 4096; ++i) text += static_cast<char>(i % 40);
  return text;
}

std::string multibyte() {
  std::string text;
  while (text.size() < 4096) text += "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80 ";
  return text;
}

std::string invalid_bytes() {
  std::string text;
  while (text.size() < 4096) text += "ok \xff\xc3\x28\xe2\x82 \xed\xa0\x80 ";
  return text;
}

void run_escape(benchmark::State& state, const std::string& input) {
  for (auto _ : state) benchmark::DoNotOptimize(harness::escape_json_string(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void run_decode(benchmark::State& state, const std::string& input) {
  for (auto _ : state) benchmark::DoNotOptimize(harness::decode_utf8_lossy(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

}  // namespace

BENCHMARK_CAPTURE(run_escape, typical_output, typical_output());
BENCHMARK_CAPTURE(run_escape, control_heavy, control_heavy());
BENCHMARK_CAPTURE(run_escape, multibyte, multibyte());
BENCHMARK_CAPTURE(run_decode, typical_output, typical_output());
BENCHMARK_CAPTURE(run_decode, multibyte, multibyte());
BENCHMARK_CAPTURE(run_decode, invalid_bytes, invalid_bytes());

BENCHMARK_MAIN();

// Micro-benchmarks of the text helpers that every report goes through, the shuffle of a selection
// the help layout, starting and dismissing the watcher process, and naming a thread for a test.
//   build/default/bin/micro_bench

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "harness/cli/help_text.hpp"
#include "harness/report/json_text.hpp"
#include "harness/report/xml_builder.hpp"
#include "harness/plan/selection.hpp"
#include "harness/core/text.hpp"
#include "platform/cleanup.hpp"
#include "platform/system.hpp"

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

// About 4 KiB with every sequence that CDATA wrapping has to split: "]]>", "<?" and line feeds.
std::string cdata_heavy() {
  std::string text;
  while (text.size() < 4096) text += "a]]>b<?xml c\n]]>\n";
  return text;
}

void run_cdata(benchmark::State& state, const std::string& input) {
  for (auto _ : state) benchmark::DoNotOptimize(harness::XmlBuilder().cdata(input).finish());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// Shuffles a selection of `state.range(0)` tests with names like the generated scale tables'.
void run_shuffle(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back("scale::module_" + std::to_string(i % 97) + "::test_" + std::to_string(i));
  }
  std::vector<harness::TestEntry> tests(count);
  for (std::size_t i = 0; i < count; ++i) tests[i].name = names[i];
  std::uint64_t seed = 0;
  for (auto _ : state) {
    harness::shuffle_selection(++seed, tests);
    benchmark::DoNotOptimize(tests.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void run_help(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(harness::help_text("target/debug/deps/new_alarm_intake"));
}

// What the watcher adds to a run's wall time: forking it at start-up, then at the end the goodbye
// and the wait for it to go. A run lasts a while between the two (20 ms here, untimed), as it does
// in a real run, so that the watcher's own start overlaps the run as it does there.
void run_watcher(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto start = Clock::now();
    platform::start_watcher("tests still running");
    const auto started = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto end = Clock::now();
    platform::dismiss_watcher();
    const auto dismissed = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>((started - start) + (dismissed - end)).count());
  }
}

// The floor beside it: one fork of this process, its exit and the wait for it.
void run_fork_floor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    (void)::waitpid(child, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

// What a worker pays at each test's start to name its thread for the test: one system call.
// Two names in turn, as consecutive tests have, so that no call finds the name already there.
void run_thread_name(benchmark::State& state) {
  const std::string names[] = {"message_file_body_accepted", "positional_mangled_body_rejected"};
  std::size_t next = 0;
  for (auto _ : state) {
    platform::set_os_thread_name(names[next]);
    next ^= 1;
  }
}

}  // namespace

BENCHMARK_CAPTURE(run_escape, typical_output, typical_output());
BENCHMARK_CAPTURE(run_escape, control_heavy, control_heavy());
BENCHMARK_CAPTURE(run_escape, multibyte, multibyte());
BENCHMARK_CAPTURE(run_decode, typical_output, typical_output());
BENCHMARK_CAPTURE(run_decode, multibyte, multibyte());
BENCHMARK_CAPTURE(run_decode, invalid_bytes, invalid_bytes());

BENCHMARK_CAPTURE(run_cdata, typical_output, typical_output());
BENCHMARK_CAPTURE(run_cdata, cdata_heavy, cdata_heavy());
BENCHMARK(run_shuffle)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(run_help);
BENCHMARK(run_watcher)->UseManualTime();
BENCHMARK(run_fork_floor)->UseManualTime();
BENCHMARK(run_thread_name);

BENCHMARK_MAIN();

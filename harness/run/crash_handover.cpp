// The crash policy, the hand-over's bytes and the crash notes.

#include "harness/run/crash_handover.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "harness/core/failure_report.hpp"
#include "platform/error.hpp"
#include "platform/handover.hpp"

namespace harness {
namespace {

constexpr const char* HANDOVER_VARIABLE = "HARNESS_HANDOVER_FD";
// Compared whole before any field is read. The fields after it carry no names or tags, so their
// order in encode_handover and decode_handover must change together.
constexpr std::string_view MAGIC = "harness-run-handover-1\n";

CrashPolicy policy = CrashPolicy::go_on;

// Filled by take_handover and not reset afterwards, because the pointers that resumed_run gives
// out point into it; resumed_taken marks it as used instead.
std::optional<Handover> resumed;
int saved_argc = 0;
char** saved_argv = nullptr;

// Guards note_thread and note, which change together. There is one slot for the whole process, so
// a note for another thread replaces the one held.
std::mutex note_mutex;
std::uint64_t note_thread = 0;
std::optional<std::string> note;

// Little-endian fixed-size fields and length-prefixed strings.
class Writer {
 public:
  void u64(std::uint64_t value) {
    // The lowest byte goes first whatever the machine's own order: 258 (0x0102) becomes the bytes
    // 02 and 01, then six zeros.
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void text(std::string_view value) {
    u64(value.size());
    bytes_.append(value);
  }
  void ids(const std::vector<std::uint32_t>& values) {
    u64(values.size());
    for (const std::uint32_t value : values) u64(value);
  }
  std::string take() { return std::move(bytes_); }
  std::string bytes_;
};

// Takes back what Writer appends, from a view it does not own, so the bytes must outlive it. Each
// read checks what is left before consuming it. After a false the position may already have moved
// past a size, so the caller has to give up rather than try again.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool u64(std::uint64_t& value) {
    if (bytes_.size() < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[i])) << (8 * i);
    bytes_.remove_prefix(8);
    return true;
  }
  bool text(std::string& value) {
    std::uint64_t size = 0;
    if (!u64(size) || size > bytes_.size()) return false;
    value.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }
  bool ids(std::vector<std::uint32_t>& values) {
    std::uint64_t count = 0;
    // An id takes eight bytes, so with 24 bytes left a count of 4 is refused before resize
    // allocates for it. Dividing the bytes left, rather than multiplying the count, cannot
    // overflow.
    if (!u64(count) || count > bytes_.size() / 8) return false;
    values.resize(count);
    for (std::uint32_t& value : values) {
      std::uint64_t read = 0;
      if (!u64(read) || read > UINT32_MAX) return false;
      value = static_cast<std::uint32_t>(read);
    }
    return true;
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

}  // namespace

CrashPolicyRead read_crash_policy(const char* value) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "continue") == 0) return {CrashPolicy::go_on, std::nullopt};
  if (std::strcmp(value, "stop") == 0) return {CrashPolicy::stop, std::nullopt};
  return {CrashPolicy::go_on, "HARNESS_ON_CRASH is `" + std::string(value) + "`, should be `continue` or `stop`."};
}

void set_crash_policy(CrashPolicy chosen) { policy = chosen; }
CrashPolicy crash_policy() { return policy; }

std::string encode_handover(const Handover& handover) {
  Writer out;
  out.bytes_.append(MAGIC);
  out.u64(handover.generation);
  out.u64(handover.test_count);
  // The seed takes two fields, a flag and a value, so that a seed of 0 stays distinct from no
  // seed.
  out.u64(handover.seed ? 1 : 0);
  out.u64(handover.seed.value_or(0));
  out.u64(static_cast<std::uint64_t>(handover.elapsed_ns));
  out.u64(handover.backtrace_note_written ? 1 : 0);
  out.u64(handover.results.size());
  for (const HandedResult& result : handover.results) {
    out.u64(result.id);
    out.u64(static_cast<std::uint64_t>(result.kind));
    // Three flags share one number: 5 is a skipped result with an execution time and no ignore
    // message.
    out.u64((result.skipped ? 1U : 0U) | (result.has_ignore_message ? 2U : 0U) | (result.exec_ns ? 4U : 0U));
    out.u64(result.tries);
    out.u64(static_cast<std::uint64_t>(result.exec_ns.value_or(0)));
    out.text(result.message);
    out.text(result.ignore_message);
    out.text(result.output);
    out.u64(result.properties.size());
    for (const auto& [name, value] : result.properties) {
      out.text(name);
      out.text(value);
    }
  }
  out.ids(handover.starts_shown);
  out.ids(handover.one_at_a_time);
  return out.take();
}

std::optional<Handover> decode_handover(std::string_view bytes) {
  // For input shorter than the marker, substr gives a shorter view, which compares unequal, so
  // empty bytes end here too.
  if (bytes.substr(0, MAGIC.size()) != MAGIC) return std::nullopt;
  Reader in(bytes.substr(MAGIC.size()));
  Handover handover;
  std::uint64_t generation = 0, has_seed = 0, seed = 0, elapsed = 0, note = 0, count = 0;
  // The reads run left to right in the encoder's order and stop at the first that fails. The count
  // is held to test_count before it sizes the results.
  if (!in.u64(generation) || !in.u64(handover.test_count) || !in.u64(has_seed) || !in.u64(seed) ||
      !in.u64(elapsed) || !in.u64(note) || !in.u64(count) || generation > UINT32_MAX || count > handover.test_count) {
    return std::nullopt;
  }
  handover.generation = static_cast<std::uint32_t>(generation);
  if (has_seed != 0) handover.seed = seed;
  handover.elapsed_ns = static_cast<std::int64_t>(elapsed);
  handover.backtrace_note_written = note != 0;
  handover.results.resize(count);
  for (HandedResult& result : handover.results) {
    std::uint64_t id = 0, kind = 0, flags = 0, tries = 0, exec = 0;
    // The numbers are checked at full width, before the casts below narrow them. The bound on kind
    // takes TimeLimitExceeded as the highest enumerator: one placed after it would be refused
    // here.
    if (!in.u64(id) || !in.u64(kind) || !in.u64(flags) || !in.u64(tries) || !in.u64(exec) ||
        id >= handover.test_count || kind > static_cast<std::uint64_t>(TestOutcome::Kind::TimeLimitExceeded) ||
        tries > UINT32_MAX || !in.text(result.message) || !in.text(result.ignore_message) || !in.text(result.output)) {
      return std::nullopt;
    }
    result.id = static_cast<std::uint32_t>(id);
    result.kind = static_cast<TestOutcome::Kind>(kind);
    result.skipped = (flags & 1U) != 0;
    result.has_ignore_message = (flags & 2U) != 0;
    if ((flags & 4U) != 0) result.exec_ns = static_cast<std::int64_t>(exec);
    result.tries = static_cast<unsigned>(tries);
    std::uint64_t properties = 0;
    // Each property takes at least its two sizes: a count beyond that is not a count.
    if (!in.u64(properties) || properties > bytes.size() / 16) return std::nullopt;
    result.properties.resize(properties);
    for (auto& [name, value] : result.properties) {
      if (!in.text(name) || !in.text(value)) return std::nullopt;
    }
  }
  // Nothing may follow the second list; bytes left over make the whole hand-over unreadable.
  if (!in.ids(handover.starts_shown) || !in.ids(handover.one_at_a_time) || !in.done()) return std::nullopt;
  for (const auto* list : {&handover.starts_shown, &handover.one_at_a_time}) {
    for (const std::uint32_t id : *list) {
      if (id >= handover.test_count) return std::nullopt;
    }
  }
  return handover;
}

// No error and no bytes is the ordinary start, which leaves resumed empty. Otherwise the state
// must decode in full, and the backtrace note's flag is carried into this image so that the note
// stays once per run.
void take_handover() {
  std::string error;
  const std::optional<std::string> bytes = platform::take_handed_bytes(HANDOVER_VARIABLE, error);
  if (!error.empty()) exit_with_error("the run cannot go on after a crash: " + error);
  if (!bytes) return;
  resumed = decode_handover(*bytes);
  if (!resumed) exit_with_error("the run cannot go on after a crash: the state handed over is not readable");
  if (resumed->backtrace_note_written) mark_backtrace_note_written();
}

bool resumed_taken = false;

const Handover* resumed_run() { return resumed && !resumed_taken ? &*resumed : nullptr; }

bool continues_a_run() { return resumed.has_value(); }

// The pointer is fetched before the flag is set, since resumed_run answers nullptr from then on.
// The flag is set even when there was nothing to take.
const Handover* take_resumed_run() {
  const Handover* handover = resumed_run();
  resumed_taken = true;
  return handover;
}

// Only the pointer is kept, so the argument array must stay in place until continue_in_fresh_image
// uses it.
void remember_arguments(int argc, char** argv) {
  saved_argc = argc;
  saved_argv = argv;
}

std::string continue_in_fresh_image(const Handover& handover) {
  if (saved_argv == nullptr) return "the process's arguments are not known";
  return platform::exec_self_with(saved_argc, saved_argv, HANDOVER_VARIABLE, encode_handover(handover));
}

void leave_crash_note(std::uint64_t thread_id, std::string text) {
  std::lock_guard lock(note_mutex);
  note_thread = thread_id;
  note = std::move(text);
}

// A note left for another thread stays where it is. A matching one is moved out under the lock, so
// a second call for the same thread gets nothing until a new note is left.
std::optional<std::string> take_crash_note(std::uint64_t thread_id) {
  std::lock_guard lock(note_mutex);
  if (!note || note_thread != thread_id) return std::nullopt;
  return std::exchange(note, std::nullopt);
}

}  // namespace harness

#pragma once
// Where reports go: a byte stream that writes each piece at once.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace harness {

// A report's output. write() hands the bytes on whole and flushes them; throws IoError.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The process's standard output, unbuffered but while a HeldStdout holds it.
class StdoutStream final : public OutputStream {
 public:
  void write(std::string_view bytes) override;
};

// While alive, what StdoutStream writes on the calling thread is held in memory and goes out
// with the next flush in one write: the report of several results that are ready at once costs
// one system call. At most HELD_STDOUT_LIMIT bytes are held: a piece that would hold more sends
// what is held first, and a piece of that size or more goes out on its own, never copied. Not
// nestable.
class HeldStdout {
 public:
  static constexpr std::size_t HELD_STDOUT_LIMIT = 64 * 1024;

  HeldStdout();
  // Writes what is still held, ignoring a failure: bytes are still held only when another
  // error is already on its way out.
  ~HeldStdout();
  HeldStdout(const HeldStdout&) = delete;
  HeldStdout& operator=(const HeldStdout&) = delete;

  // Writes what is held in one write. Throws IoError; what was held is dropped then.
  void flush();

 private:
  friend class StdoutStream;
  std::string bytes_;
};

// Flushes the calling thread's HeldStdout, when it has one; for colour changes that take effect
// outside the byte stream. Throws IoError.
void flush_held_stdout();

// While muted, StdoutStream writes nothing: a run that goes on in a fresh image replays into its
// writers what the image before it has reported already. For the coordinating thread.
void mute_stdout(bool muted);

// Collects the bytes in memory (for tests and benchmarks).
class StringStream final : public OutputStream {
 public:
  void write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Colour numbers of the console: red 1, green 2, yellow 3.
enum class Color : int { red = 1, green = 2, yellow = 3 };

// A console: an output stream that can also change the foreground colour. set_color and reset
// flush before they take effect and throw IoError when their bytes cannot be written.
class ConsoleOutput : public OutputStream {
 public:
  virtual void set_color(Color color) = 0;
  virtual void reset() = 0;
};

// A console without colour over another stream; set_color and reset do nothing.
class PlainConsole final : public ConsoleOutput {
 public:
  explicit PlainConsole(std::unique_ptr<OutputStream> out) : out_(std::move(out)) {}
  void write(std::string_view bytes) override { out_->write(bytes); }
  void set_color(Color) override {}
  void reset() override {}

 private:
  std::unique_ptr<OutputStream> out_;
};

}  // namespace harness

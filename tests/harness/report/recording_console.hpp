#pragma once
// A console for tests of the report writers: keeps every byte, and every colour change as a
// marker ("{red}", "{green}", "{yellow}", "{reset}"), in a string the test can read while the
// writer owns the console.

#include <memory>
#include <string>

#include "harness/core/io_error.hpp"
#include "harness/report/output.hpp"

namespace console_test {

class RecordingConsole final : public harness::ConsoleOutput {
 public:
  explicit RecordingConsole(std::shared_ptr<std::string> sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes) override { sink_->append(bytes); }
  void set_color(harness::Color color) override {
    switch (color) {
      case harness::Color::red: sink_->append("{red}"); break;
      case harness::Color::green: sink_->append("{green}"); break;
      case harness::Color::yellow: sink_->append("{yellow}"); break;
    }
  }
  void reset() override { sink_->append("{reset}"); }

 private:
  std::shared_ptr<std::string> sink_;
};

// A stream whose writes land in a shared string.
class SinkStream final : public harness::OutputStream {
 public:
  explicit SinkStream(std::shared_ptr<std::string> sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes) override { sink_->append(bytes); }

 private:
  std::shared_ptr<std::string> sink_;
};

// A stream whose every write fails as a full disk does.
class FullStream final : public harness::OutputStream {
 public:
  void write(std::string_view) override {
    throw harness::IoError(std::make_error_code(std::errc::no_space_on_device));
  }
};

}  // namespace console_test

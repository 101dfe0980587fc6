#include "harness/run/isolation_scratch.hpp"

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace harness {
namespace {

constexpr const char* TMP_NAME = "tmp";

// A directory given back by a test, with whether its temporary directory was made.
struct Kept {
  platform::TempDir dir;
  bool has_tmp;
};

// The directories given back, for the tests still to come. Never destroyed: a worker that gives
// one back while the process exits finds it still there; the directories themselves go at exit.
class Pool {
 public:
  static Pool& instance() {
    static Pool* const pool = [] {
      auto* made = new Pool;
      (void)std::atexit([] { instance().close(); });
      return made;
    }();
    return *pool;
  }

  std::optional<Kept> take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.empty()) return std::nullopt;
    Kept kept = std::move(kept_.back());
    kept_.pop_back();
    return kept;
  }

  // Keeps `kept` for a later test; once the process exits, removes it at once.
  void give(Kept kept) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    try {
      kept_.push_back(std::move(kept));
    } catch (const std::bad_alloc&) {
      // Not kept: the directory goes with `kept`, as one that a test left something in.
    }
  }

 private:
  void close() noexcept {
    std::vector<Kept> gone;
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    gone.swap(kept_);
  }

  std::mutex mutex_;
  std::vector<Kept> kept_;
  bool closed_ = false;
};

}  // namespace

IsolationScratch::IsolationScratch() {
  if (std::optional<Kept> kept = Pool::instance().take()) {
    dir_.emplace(std::move(kept->dir));
    has_tmp_ = kept->has_tmp;
    return;
  }
  dir_.emplace(platform::TempDir::create(".isolated"));
  std::error_code not_made;
  std::filesystem::create_directory(dir_->path() / TMP_NAME, not_made);
  has_tmp_ = !not_made;
}

IsolationScratch::~IsolationScratch() {
  if (!dir_ || !has_tmp_) return;
  try {
    // A link put in the place of the temporary directory is not it: the directory then goes.
    if (platform::directory_holds_only(dir_->path(), TMP_NAME) &&
        platform::directory_holds_only(dir_->path() / TMP_NAME)) {
      Pool::instance().give(Kept{std::move(*dir_), has_tmp_});
    }
  } catch (const std::bad_alloc&) {
    // No memory for the path or the pool: the directory goes, as one that the test left
    // something in.
  }
}

std::optional<std::filesystem::path> IsolationScratch::tmp() const {
  if (!dir_ || !has_tmp_) return std::nullopt;
  return dir_->path() / TMP_NAME;
}

}  // namespace harness

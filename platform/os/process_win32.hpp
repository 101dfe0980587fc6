#pragma once
// What starting a process takes on Windows, shared by the runner's children and the watcher: the
// handles a child inherits, and its environment block.

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The attribute list naming exactly the handles the child inherits. Other threads may be starting
// children at the same moment with inheritable handles of their own; without the list each child
// would inherit those too and hold the other children's pipes open. Throws SpawnError.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles);
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList();

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // the list points into this until it is deleted
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The environment block: this process's variables with `overrides` set and `removals` removed,
// as "NAME=value" strings, each NUL-terminated, then one more NUL, the names in the
// case-insensitive order Windows expects.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& overrides,
                               const std::vector<std::string>& removals);

}  // namespace platform

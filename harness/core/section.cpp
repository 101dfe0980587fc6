// The sections of a test body: the tree of sections met so far, which one a run enters, and when
// the body needs no further run.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/check.hpp"
#include "harness/core/running_test.hpp"
#include "harness/core/section_runs.hpp"
#include "harness/section.hpp"

namespace harness::detail {

struct SectionNode {
  std::string name;
  const char* file = "";
  unsigned line = 0;
  SectionNode* parent = nullptr;
  std::vector<std::unique_ptr<SectionNode>> children;  // in the order the runs met them
  bool completed = false;
  unsigned child_entered_in = 0;  // the run in which one of its sections was entered, 0 for none

  bool children_completed() const {
    for (const auto& child : children) {
      if (!child->completed) return false;
    }
    return true;
  }
};

struct SectionTree {
  SectionNode root;
  SectionNode* current = &root;
  unsigned run = 1;
  bool progress = false;  // whether the current run completed a section
  std::string left_lines;  // the context lines where an exception left the innermost section
};

namespace {

// Made by the first section a body meets, then owned by the body's SectionRuns.
thread_local SectionTree* tls_tree = nullptr;

thread_local void (*tls_at_body_end)() = nullptr;

SectionNode& child_of(SectionNode& parent, std::string_view name, const char* file, unsigned line) {
  for (const auto& child : parent.children) {
    if (child->line == line && child->name == name && std::string_view(child->file) == file) return *child;
  }
  auto& child = parent.children.emplace_back(std::make_unique<SectionNode>());
  child->name = std::string(name);
  child->file = file;
  child->line = line;
  child->parent = &parent;
  return *child;
}

// A node's block ended: by its end, when all its sections are done; by a failure, when the failure
// came before any of its sections was entered on this run (each further run would fail the same
// way) — else a later run looks for the sections after the one that failed.
void close(SectionTree& tree, SectionNode& node, bool reached_end) {
  const bool child_entered = node.child_entered_in == tree.run;
  node.completed = reached_end ? node.children_completed() : !child_entered;
  if (node.completed) tree.progress = true;
}

}  // namespace

bool sections_met() noexcept { return tls_tree != nullptr; }

void close_at_body_end(void (*close)()) noexcept { tls_at_body_end = close; }

void body_ended() {
  if (void (*close)() = std::exchange(tls_at_body_end, nullptr)) close();
}

std::string take_left_section_lines() {
  if (tls_tree == nullptr) return {};
  return std::exchange(tls_tree->left_lines, {});
}

SectionRuns::SectionRuns() noexcept : tree_(tls_tree) {}

SectionRuns::~SectionRuns() { tls_tree = nullptr; }

bool SectionRuns::another_run(bool returned) {
  SectionTree& tree = *tree_;
  close(tree, tree.root, returned);
  // The deepest section a run enters completes on that run, so each run completes something; a
  // body that meets other sections from run to run must not turn that into a loop all the same.
  if (tree.root.completed || !tree.progress) return false;
  ++tree.run;
  tree.progress = false;
  tree.current = &tree.root;
  tree.left_lines.clear();
  return true;
}

Section::Section(std::string_view name, SourceLocation at) {
  if (running_test() == nullptr) {
    // No test runs here: the block is a plain block.
    entered_ = true;
    return;
  }
  if (on_harness_thread()) {
    fail("HARNESS_SECTION(\"" + std::string(name) +
             "\") on a harness::thread; sections belong to the test's own thread",
         at);
  }
  if (tls_tree == nullptr) tls_tree = new SectionTree;
  SectionTree& tree = *tls_tree;
  // What an exception left behind before this point was caught: it names no later failure.
  tree.left_lines.clear();
  SectionNode& parent = *tree.current;
  SectionNode& node = child_of(parent, name, at.file, at.line);
  if (node.completed || parent.child_entered_in == tree.run) return;
  parent.child_entered_in = tree.run;
  tree.current = &node;
  node_ = &node;
  exceptions_ = std::uncaught_exceptions();
  entered_ = true;
  line_.emplace(std::string("section \"").append(name).append("\""));
}

Section::~Section() {
  if (node_ == nullptr) return;
  SectionTree& tree = *tls_tree;
  const bool reached_end = std::uncaught_exceptions() <= exceptions_;
  if (!reached_end && tree.left_lines.empty()) tree.left_lines = context_lines();
  if (reached_end) tree.left_lines.clear();
  line_.reset();
  close(tree, *node_, reached_end);
  tree.current = node_->parent;
}

}  // namespace harness::detail

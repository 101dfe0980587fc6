// The sections a run enters: the section filter of Catch2's -c and doctest's -sc and -sce, read
// as each SECTION or SUBCASE is met.

#include <cctype>
#include <utility>

#include "harness_front/engine.hpp"
#include "test_selection.hpp"

namespace harness::front {
namespace {

// Written before the tests run, read only while they do.
SectionFilter section_filter;
bool filtered = false;

// How many filtered sections the calling thread is inside.
thread_local std::size_t depth = 0;

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool any_match(const std::vector<std::string>& patterns, std::string_view name) {
  for (const std::string& pattern : patterns) {
    if (wildcard_match(pattern, name, true)) return true;
  }
  return false;
}

}  // namespace

bool SectionFilter::enters(std::string_view name, std::size_t level) const {
  if (level < path.size() && !same_text(path[level], name)) return false;
  if (!included.empty() && !any_match(included, name)) return false;
  return !any_match(excluded, name);
}

void set_section_filter(SectionFilter filter) {
  filtered = !filter.empty();
  section_filter = std::move(filter);
}

FrontSection::FrontSection(std::string_view name, SourceLocation at) {
  if (filtered && !section_filter.enters(name, depth)) return;
  section_.emplace(name, at);
  scope_.emplace();
  // Only the sections a run enters are levels of the ones inside them.
  if (*section_) ++depth;
}

FrontSection::~FrontSection() {
  if (section_ && *section_) --depth;
  scope_.reset();  // before the section, which the generators opened inside it are inside
}

}  // namespace harness::front

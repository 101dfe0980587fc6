#pragma once
// A read-only view of the tests a run or a listing starts from: either a contiguous table of
// entries or a table of pointers to entries that live elsewhere (the registered tests).

#include <cstddef>
#include <span>
#include <vector>

#include "harness/test_entry.hpp"

namespace harness {

class TestTable {
 public:
  // A forward iterator. It names no iterator_category, which would need <iterator> (and with it
  // the stream buffers) in every file of tests: std::iterator_traits finds the category from what
  // the iterator does.
  class Iterator {
   public:
    using value_type = TestEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const TestEntry*;
    using reference = const TestEntry&;

    Iterator() = default;
    Iterator(const TestTable* table, std::size_t index) : table_(table), index_(index) {}
    const TestEntry& operator*() const { return (*table_)[index_]; }
    const TestEntry* operator->() const { return &(*table_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    // Compares positions alone: iterators of two different tables at index 3 are equal, so compare
    // only those of one table.
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const TestTable* table_ = nullptr;
    std::size_t index_ = 0;
  };

  TestTable() = default;
  TestTable(std::span<const TestEntry> entries) : entries_(entries.data()), size_(entries.size()) {}
  // Each from the data and size, not through span's range constructor, whose constraints alone
  // were a third of what compiling harness.hpp cost every file of tests.
  TestTable(const std::vector<TestEntry>& entries) : entries_(entries.data()), size_(entries.size()) {}
  template <std::size_t N>
  TestTable(const TestEntry (&entries)[N]) : entries_(entries), size_(N) {}
  TestTable(std::span<const TestEntry* const> pointers) : pointers_(pointers.data()), size_(pointers.size()) {}
  TestTable(const std::vector<const TestEntry*>& pointers) : pointers_(pointers.data()), size_(pointers.size()) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Unchecked: `index` must be below size(). With pointers_ set, index 2 reads *pointers_[2],
  // otherwise entries_[2].
  const TestEntry& operator[](std::size_t index) const {
    return pointers_ != nullptr ? *pointers_[index] : entries_[index];
  }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size_); }

 private:
  // At most one of these two is non-null; in a default-constructed table both are null, and size_
  // 0 makes begin() equal end().
  const TestEntry* entries_ = nullptr;
  const TestEntry* const* pointers_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace harness

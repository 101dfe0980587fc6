// inventory: a store's stock of items and its orders, the library under test of a doctest suite
// that vendored doctest.h beside its tests and has a main of its own.
#pragma once

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace inventory {

struct Item {
  std::string sku;
  std::string name;
  double price = 0;
};

enum class Status { open, shipped, cancelled };

class OutOfStock : public std::runtime_error {
 public:
  explicit OutOfStock(const std::string& sku) : std::runtime_error("out of stock: " + sku) {}
};

// Items and their counts.
class Stock {
 public:
  void add(const Item& item, int count);
  // Takes `count` of `sku`; throws OutOfStock when fewer are left, std::invalid_argument for an
  // unknown sku or a count below 1.
  void take(const std::string& sku, int count);
  int count(const std::string& sku) const;
  double value() const;
  bool empty() const { return counts_.empty(); }

 private:
  std::map<std::string, Item> items_;
  std::map<std::string, int> counts_;
};

struct Line {
  std::string sku;
  int count = 0;
};

class Order {
 public:
  explicit Order(std::vector<Line> lines) : lines_(std::move(lines)) {}
  // Takes every line from `stock`, all or none; the order is shipped after.
  void ship(Stock& stock);
  void cancel();
  Status status() const { return status_; }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
  Status status_ = Status::open;
};

std::ostream& operator<<(std::ostream& out, Status status);

}  // namespace inventory

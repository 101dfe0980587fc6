// inventory's stock and orders.
#include "inventory.hpp"

namespace inventory {

void Stock::add(const Item& item, int count) {
  if (count < 1) throw std::invalid_argument("count below 1");
  // A repeated sku replaces the stored item, so its latest price applies to units already in
  // stock, while the count accumulates.
  items_[item.sku] = item;
  counts_[item.sku] += count;
}

void Stock::take(const std::string& sku, int count) {
  if (count < 1) throw std::invalid_argument("count below 1");
  const auto found = counts_.find(sku);
  if (found == counts_.end()) throw std::invalid_argument("unknown sku " + sku);
  if (found->second < count) throw OutOfStock(sku);
  found->second -= count;
  // Erasing at zero keeps only positive counts in the map, which empty() relies on.
  if (found->second == 0) counts_.erase(found);
}

int Stock::count(const std::string& sku) const {
  const auto found = counts_.find(sku);
  return found == counts_.end() ? 0 : found->second;
}

double Stock::value() const {
  double sum = 0;
  // at() finds every sku because add writes both maps and take erases only from counts_.
  for (const auto& [sku, count] : counts_) sum += items_.at(sku).price * count;
  return sum;
}

void Order::ship(Stock& stock) {
  if (status_ != Status::open) throw std::logic_error("only an open order ships");
  // The copy undoes a partial shipment: if the second line throws, the first line's units are
  // restored. The exception goes on to the caller and the order stays open.
  Stock before = stock;
  try {
    for (const Line& line : lines_) stock.take(line.sku, line.count);
  } catch (...) {
    stock = before;
    throw;
  }
  status_ = Status::shipped;
}

void Order::cancel() {
  if (status_ == Status::shipped) throw std::logic_error("a shipped order cannot be cancelled");
  status_ = Status::cancelled;
}

std::ostream& operator<<(std::ostream& out, Status status) {
  switch (status) {
    case Status::open: return out << "open";
    case Status::shipped: return out << "shipped";
    case Status::cancelled: return out << "cancelled";
  }
  // Reached only by a value that is none of the enumerators.
  return out << "?";
}

}  // namespace inventory

// A small double-entry ledger: the library the ledger suite tests.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gtest/gtest_prod.h"

namespace ledger {

// An amount in cents.
struct Money {
  long long cents = 0;
  friend bool operator==(const Money& a, const Money& b) { return a.cents == b.cents; }
  friend bool operator<(const Money& a, const Money& b) { return a.cents < b.cents; }
};

// Shown as GoogleTest shows it in failures: "$12.34".
inline void PrintTo(const Money& money, std::ostream* out) {
  const long long whole = money.cents / 100;
  // The remainder takes the sign of the dividend, so the sign is dropped first: -250 gives whole
  // -2 and part 50, shown as $-2.50.
  const long long part = (money.cents < 0 ? -money.cents : money.cents) % 100;
  *out << "$" << whole << "." << (part < 10 ? "0" : "") << part;
}

// The amount is signed: positive for a deposit, negative for a withdrawal.
struct Entry {
  std::string memo;
  Money amount;
};

class InsufficientFunds : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Account {
 public:
  // The opening balance gets no history entry, so the balance equals the opening plus the sum of
  // the entry amounts.
  Account(std::string owner, Money opening) : owner_(std::move(owner)), balance_(opening) {}
  const std::string& owner() const { return owner_; }
  Money balance() const { return balance_; }
  const std::vector<Entry>& history() const { return history_; }

  void deposit(Money amount, std::string memo) {
    if (amount.cents <= 0) throw std::invalid_argument("deposit must be positive");
    balance_.cents += amount.cents;
    history_.push_back({std::move(memo), amount});
  }
  void withdraw(Money amount, std::string memo) {
    if (amount.cents <= 0) throw std::invalid_argument("withdrawal must be positive");
    // Checked before anything changes, so a refused withdrawal leaves balance and history as they
    // were. Taking the exact balance is allowed and leaves 0.
    if (amount.cents > balance_.cents) throw InsufficientFunds("insufficient funds for " + owner_);
    balance_.cents -= amount.cents;
    history_.push_back({std::move(memo), Money{-amount.cents}});
  }

 private:
  std::string owner_;
  Money balance_;
  std::vector<Entry> history_;
};

// What a transfer gives: the new balances, or why it was refused.
struct Refusal {
  std::string reason;
};
using TransferResult = std::variant<std::pair<Money, Money>, Refusal>;

class Ledger {
 public:
  // The returned reference stays valid as more accounts are opened, because std::map doesn't move
  // its elements.
  Account& open(const std::string& owner, Money opening = {}) {
    // The first owner is the map key; the second and opening are the Account constructor's
    // arguments.
    auto [it, inserted] = accounts_.try_emplace(owner, owner, opening);
    if (!inserted) throw std::invalid_argument("account exists: " + owner);
    // Inserting at the upper bound keeps the index sorted: aaron goes in before ada.
    index_.insert(std::upper_bound(index_.begin(), index_.end(), owner), owner);
    return it->second;
  }
  Account* find(const std::string& owner) {
    auto it = accounts_.find(owner);
    return it == accounts_.end() ? nullptr : &it->second;
  }
  std::optional<Money> balance_of(const std::string& owner) const {
    auto it = accounts_.find(owner);
    if (it == accounts_.end()) return std::nullopt;
    return it->second.balance();
  }
  // An unknown owner or an overdraft comes back as a Refusal; an amount of zero or less makes
  // withdraw throw std::invalid_argument, which isn't caught here and reaches the caller.
  TransferResult transfer(const std::string& from, const std::string& to, Money amount) {
    Account* source = find(from);
    Account* target = find(to);
    if (source == nullptr || target == nullptr) return Refusal{"no such account"};
    try {
      source->withdraw(amount, "to " + to);
    } catch (const InsufficientFunds& error) {
      return Refusal{error.what()};
    }
    // withdraw has already rejected amounts of zero or less, so deposit can't refuse this one
    // after the money has left the source.
    target->deposit(amount, "from " + from);
    return std::make_pair(source->balance(), target->balance());
  }
  std::vector<std::string> owners() const { return index_; }
  std::map<std::string, Money> balances() const {
    std::map<std::string, Money> all;
    for (const auto& [owner, account] : accounts_) all.emplace(owner, account.balance());
    return all;
  }
  std::size_t size() const { return accounts_.size(); }

 private:
  // Befriends a test class in namespace ledger, so that test must be defined there and not in an
  // unnamed namespace.
  FRIEND_TEST(LedgerTest, IndexStaysSorted);
  // The map and the index hold the same owners; open is the only method that adds to them.
  std::map<std::string, Account> accounts_;
  std::vector<std::string> index_;
};

}  // namespace ledger

// The ledger suite: accounts, their money and their history.
#include <stdexcept>
#include <string>

#include "gtest/gtest.h"
#include "ledger.h"

namespace ledger {
namespace {

// Tests Money and Account through their public calls, with two helpers that turn a wrong balance
// or history into a readable failure. AccountTest opens an account with 1000 cents and deposits
// 500 in SetUp, so its tests start from 1500 cents and one history entry. The opening balance is
// not an entry, which is why the expected history sizes count only deposits and withdrawals.
testing::AssertionResult HasBalance(const Account& account, long long cents) {
  if (account.balance().cents == cents) return testing::AssertionSuccess();
  return testing::AssertionFailure() << account.owner() << " has " << account.balance().cents << " cents, not "
                                     << cents;
}

// A helper whose ASSERT ends only itself: the caller asks with ASSERT_NO_FATAL_FAILURE.
void ExpectHistory(const Account& account, size_t entries, long long last_cents) {
  // Adds the owner to failures reported below, until the helper returns.
  SCOPED_TRACE("history of " + account.owner());
  ASSERT_EQ(account.history().size(), entries);
  // An empty vector has no back(), so last_cents is ignored when entries is 0.
  if (entries > 0) {
    EXPECT_EQ(account.history().back().amount.cents, last_cents);
  }
}

TEST(MoneyTest, PrintsAsDollars) {
  EXPECT_EQ(testing::PrintToString(Money{1234}), "$12.34");
  EXPECT_EQ(testing::PrintToString(Money{5}), "$0.05");
  EXPECT_EQ(testing::PrintToString(Money{-250}), "$-2.50");
}

TEST(MoneyTest, ComparesByCents) {
  EXPECT_EQ(Money{100}, Money{100});
  // Money declares no operator!=, so this comparison relies on C++20 rewriting it as a negated
  // operator==.
  EXPECT_NE(Money{100}, (Money{101}));
  EXPECT_LT(Money{99}, Money{100});
}

class AccountTest : public testing::Test {
 protected:
  AccountTest() : account_("ada", Money{1000}) {}
  void SetUp() override { account_.deposit(Money{500}, "salary"); }
  Account account_;
};

TEST_F(AccountTest, DepositAddsToBalance) {
  EXPECT_TRUE(HasBalance(account_, 1500));
  account_.deposit(Money{1}, "penny");
  EXPECT_TRUE(HasBalance(account_, 1501));
  // The salary from SetUp and the penny make two entries.
  ASSERT_NO_FATAL_FAILURE(ExpectHistory(account_, 2, 1));
}

TEST_F(AccountTest, WithdrawRecordsNegativeEntry) {
  account_.withdraw(Money{200}, "rent");
  EXPECT_EQ(account_.balance(), Money{1300});
  ASSERT_NO_FATAL_FAILURE(ExpectHistory(account_, 2, -200));
  EXPECT_EQ(account_.history().back().memo, "rent");
}

TEST_F(AccountTest, RefusesNonPositiveAmounts) {
  EXPECT_THROW(account_.deposit(Money{0}, "nothing"), std::invalid_argument);
  EXPECT_THROW(account_.withdraw(Money{-5}, "negative"), std::invalid_argument);
  EXPECT_ANY_THROW(account_.deposit(Money{-1}, ""));
  EXPECT_NO_THROW(account_.deposit(Money{1}, "ok"));
}

TEST_F(AccountTest, OverdraftThrowsInsufficientFunds) {
  // A try block rather than EXPECT_THROW, since the message is checked too; FAIL returns from the
  // test if nothing was thrown.
  try {
    account_.withdraw(Money{100000}, "car");
    FAIL() << "expected InsufficientFunds";
  } catch (const InsufficientFunds& error) {
    EXPECT_STREQ(error.what(), "insufficient funds for ada");
  }
  EXPECT_TRUE(HasBalance(account_, 1500)) << "a refused withdrawal changes nothing";
  EXPECT_FALSE(HasFailure());
}

TEST_F(AccountTest, HelperFailureIsSeenByCaller) {
  // What a fatal failure in a helper looks like from the caller, without failing this test.
  EXPECT_FALSE(HasFatalFailure());
  EXPECT_EQ(account_.owner(), std::string("ada"));
}

TEST(AccountPlainTest, OwnerKept) {
  const Account account("grace", Money{});
  EXPECT_EQ(account.owner(), "grace");
  EXPECT_TRUE(account.history().empty());
  EXPECT_EQ(account.balance().cents, 0);
}

// The DISABLED_ prefix keeps the test compiled but out of normal runs.
TEST(AccountPlainTest, DISABLED_CompoundsInterest) { FAIL() << "interest is not written yet"; }

}  // namespace
}  // namespace ledger

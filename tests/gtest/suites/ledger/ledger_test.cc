// The ledger suite: a ledger of several accounts, shared by a suite's tests.
#include <cstdlib>
#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ledger.h"

namespace ledger {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

// Every test starts from the same three accounts; the suite builds the opening balances once.
class LedgerTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. RemoteLedgerTest inherits it and is a suite of its
  // own, so it runs again there and raises the same counter.
  static void SetUpTestSuite() {
    openings_ = new std::map<std::string, Money>{{"ada", {1000}}, {"bob", {250}}, {"cy", {0}}};
    ++suite_set_ups_;
  }
  static void TearDownTestSuite() {
    delete openings_;
    // Cleared so that a use after the suite's end meets null and fails the check in SetUp.
    openings_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, and its return keeps the loop from
    // dereferencing null.
    ASSERT_NE(openings_, nullptr);
    for (const auto& [owner, money] : *openings_) ledger_.open(owner, money);
  }

  static std::map<std::string, Money>* openings_;
  static int suite_set_ups_;
  // GoogleTest builds a new fixture for each test, so changes to this ledger don't reach the next
  // one.
  Ledger ledger_;
};

std::map<std::string, Money>* LedgerTest::openings_ = nullptr;
int LedgerTest::suite_set_ups_ = 0;

TEST_F(LedgerTest, SuiteSetUpRanOnce) { EXPECT_EQ(suite_set_ups_, 1); }

// Reads Ledger's private members through the FRIEND_TEST there, which depends on this suite name,
// test name and namespace.
TEST_F(LedgerTest, IndexStaysSorted) {
  ledger_.open("aaron");
  ledger_.open("zed");
  EXPECT_THAT(ledger_.index_, ElementsAre("aaron", "ada", "bob", "cy", "zed"));
  EXPECT_EQ(ledger_.index_.size(), ledger_.accounts_.size());
}

TEST_F(LedgerTest, OpeningTwiceThrows) {
  EXPECT_THROW(ledger_.open("ada"), std::invalid_argument);
  EXPECT_EQ(ledger_.size(), 3u);
}

TEST_F(LedgerTest, FindsAccounts) {
  EXPECT_NE(ledger_.find("bob"), nullptr);
  EXPECT_EQ(ledger_.find("nobody"), nullptr);
  EXPECT_EQ(nullptr, ledger_.find("nobody"));
  EXPECT_THAT(ledger_.balance_of("bob"), Optional(Money{250}));
  EXPECT_EQ(ledger_.balance_of("nobody"), std::nullopt);
}

TEST_F(LedgerTest, TransferMovesMoney) {
  const TransferResult result = ledger_.transfer("ada", "cy", Money{300});
  // The extra parentheses keep the macro from splitting its argument at the comma in the pair.
  ASSERT_TRUE((std::holds_alternative<std::pair<Money, Money>>(result)));
  // ada goes from 1000 to 700 and cy from 0 to 300.
  EXPECT_EQ(std::get<0>(result).first, Money{700});
  EXPECT_EQ(std::get<0>(result).second, Money{300});
  RecordProperty("transferred_cents", 300);
  RecordProperty("from", "ada");
}

TEST_F(LedgerTest, RefusedTransferChangesNothing) {
  // cy holds 0 cents, so even 1 cent is an overdraft.
  const TransferResult result = ledger_.transfer("cy", "ada", Money{1});
  ASSERT_TRUE(std::holds_alternative<Refusal>(result));
  EXPECT_EQ(std::get<Refusal>(result).reason, "insufficient funds for cy");
  EXPECT_THAT(ledger_.find("cy")->history(), IsEmpty());
}

TEST_F(LedgerTest, CurrentTestInfoNamesThisTest) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->test_suite_name(), "LedgerTest");
  EXPECT_STREQ(info->name(), "CurrentTestInfoNamesThisTest");
  // Both are null because this test is neither typed nor value-parameterised.
  EXPECT_EQ(info->type_param(), nullptr);
  EXPECT_EQ(info->value_param(), nullptr);
}

// Tests that need a live bank connection skip unless one is configured.
class RemoteLedgerTest : public LedgerTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so no accounts are opened and the body doesn't run.
    if (std::getenv("LEDGER_REMOTE_URL") == nullptr) GTEST_SKIP() << "LEDGER_REMOTE_URL is not set";
    LedgerTest::SetUp();
  }
};

TEST_F(RemoteLedgerTest, SyncsBalances) { FAIL() << "must not run without a remote"; }

}  // namespace ledger

// The ledger suite: its results read through gmock's matchers.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ledger.h"

namespace ledger {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::ContainerEq;
using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::Field;
using ::testing::Ge;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Key;
using ::testing::Lt;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::Optional;
using ::testing::Pair;
using ::testing::Pointee;
using ::testing::Property;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using ::testing::VariantWith;

// Reads the ledger's results through gmock matchers, from plain containers to maps, pointers,
// optionals and variants. The two matchers defined here look at signed cents and are nested inside
// library matchers such as Field and Pair, so a failure describes the whole expected shape.
// LedgerMatchersTest opens ada with 1000 cents, bob with 250 and cy with 0 before each of its
// tests. The checks on doubles, smart pointers and named members need no ledger.
MATCHER(IsCredit, "is a credit") { return arg.amount.cents > 0; }
// Works on a type with a cents member; the parameter is part of the description, so a failure
// names the number.
MATCHER_P(HasCents, cents, "has " + std::to_string(cents) + " cents") { return arg.cents == cents; }

class LedgerMatchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ledger_.open("ada", Money{1000});
    ledger_.open("bob", Money{250});
    ledger_.open("cy");
  }
  Ledger ledger_;
};

TEST_F(LedgerMatchersTest, OwnersInOrder) {
  // ElementsAre checks order as well as content, while UnorderedElementsAre below accepts any
  // order.
  EXPECT_THAT(ledger_.owners(), ElementsAre("ada", "bob", StartsWith("c")));
  EXPECT_THAT(ledger_.owners(), UnorderedElementsAre("cy", "ada", "bob"));
  EXPECT_THAT(ledger_.owners(), SizeIs(3));
  EXPECT_THAT(ledger_.owners(), SizeIs(Gt(2u)));
  EXPECT_THAT(ledger_.owners(), Contains("bob"));
  EXPECT_THAT(ledger_.owners(), Not(Contains("dan")));
  // MatchesRegex must match the whole string, so one digit or capital in a name would fail it.
  EXPECT_THAT(ledger_.owners(), Each(MatchesRegex("[a-z]+")));
}

TEST_F(LedgerMatchersTest, BalancesAsMap) {
  const std::map<std::string, Money> expected{{"ada", {1000}}, {"bob", {250}}, {"cy", {0}}};
  EXPECT_THAT(ledger_.balances(), ContainerEq(expected));
  EXPECT_THAT(ledger_.balances(), Contains(Key("bob")));
  EXPECT_THAT(ledger_.balances(), Contains(Pair("ada", Money{1000})));
  EXPECT_THAT(ledger_.balances(), Contains(Pair(StartsWith("c"), HasCents(0))));
}

TEST_F(LedgerMatchersTest, HistoryEntries) {
  ledger_.transfer("ada", "cy", Money{300});
  const Account* cy = ledger_.find("cy");
  // Stops the test on null, since the lines below dereference cy.
  ASSERT_THAT(cy, Not(testing::IsNull()));
  // Opening an account records nothing, so the transfer's "from ada" entry of 300 is the only one.
  EXPECT_THAT(cy->history(), ElementsAre(AllOf(Field(&Entry::memo, HasSubstr("ada")), IsCredit())));
  EXPECT_THAT(ledger_.find("ada")->history(),
              ElementsAre(Field(&Entry::amount, HasCents(-300))));
  EXPECT_THAT(ledger_.find("ada"), Pointee(Property(&Account::owner, "ada")));
  EXPECT_THAT(cy, Pointee(Property(&Account::balance, HasCents(300))));
  EXPECT_THAT(ledger_.find("bob")->history(), IsEmpty());
}

TEST_F(LedgerMatchersTest, TransferResultVariants) {
  using Balances = std::pair<Money, Money>;
  // bob goes from 250 to 200 and ada from 1000 to 1050; the calls below start from these balances.
  EXPECT_THAT(ledger_.transfer("bob", "ada", Money{50}), VariantWith<Balances>(Pair(HasCents(200), HasCents(1050))));
  EXPECT_THAT(ledger_.transfer("cy", "ada", Money{50}),
              VariantWith<Refusal>(Field(&Refusal::reason, EndsWith("cy"))));
  // An unknown owner gives a Refusal, so the variant doesn't hold the pair.
  EXPECT_THAT(ledger_.transfer("nobody", "ada", Money{1}),
              Not(VariantWith<Balances>(testing::_)));
}

TEST_F(LedgerMatchersTest, OptionalBalances) {
  EXPECT_THAT(ledger_.balance_of("ada"), Optional(HasCents(1000)));
  // Optional(_) accepts any contained value but not an empty optional.
  EXPECT_THAT(ledger_.balance_of("nobody"), Not(Optional(testing::_)));
}

TEST(RatesTest, InterestWithinTolerance) {
  // In binary floating point this sum is slightly above 0.3, so the checks allow a tolerance.
  const double rate = 0.1 + 0.2;
  EXPECT_THAT(rate, DoubleNear(0.3, 1e-9));
  EXPECT_THAT(rate, AllOf(Ge(0.29), Lt(0.31)));
  EXPECT_THAT(rate, AnyOf(DoubleNear(0.3, 1e-12), testing::DoubleEq(0.25)));
  EXPECT_DOUBLE_EQ(rate, 0.3);
  EXPECT_NEAR(rate, 0.3, 1e-12);
}

TEST(RatesTest, SharedPointersToAccounts) {
  const auto account = std::make_shared<Account>("dan", Money{5});
  EXPECT_THAT(account, Pointee(Property(&Account::balance, HasCents(5))));
  std::unique_ptr<int> none;
  EXPECT_THAT(none, testing::IsNull());
  EXPECT_THAT(account.get(), testing::NotNull());
}

}  // namespace
}  // namespace ledger

namespace ledger {
namespace {

TEST(NamedMembersTest, FieldAndPropertyByName) {
  const Account account("eve", Money{42});
  // Giving the member's name as a string puts it in the matcher's description, which is checked
  // below.
  EXPECT_THAT(account, ::testing::Property("balance", &Account::balance, ::testing::Field("cents", &Money::cents, 42)));
  const std::string described = ::testing::DescribeMatcher<Money>(::testing::Field("cents", &Money::cents, 42));
  EXPECT_THAT(described, ::testing::HasSubstr("cents"));
  // The true asks for the description of the negated matcher.
  EXPECT_THAT(::testing::DescribeMatcher<int>(::testing::Gt(3), true), ::testing::HasSubstr("3"));
}

}  // namespace
}  // namespace ledger

// A Catch2 suite whose main adds options of its own through Catch::clara and registers a test at
// run time, beside the other ways Catch2 declares tests: a method as a test, an anonymous test, an
// enum registered by name and a translator of the project's own exception.

#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>

#include <array>
#include <cstddef>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

std::string data_dir = "unset";
int repeat = 1;
bool verbose = false;
std::string mode = "unset";

void registered_at_run_time() { CHECK(data_dir != "unset"); }

class Account {
 public:
  void opens_empty() {
    CHECK(balance_ == 0);
    balance_ += 5;
  }

 private:
  int balance_ = 0;
};

struct ParseError {
  std::string why;
};

}  // namespace

enum class Shade { red, green, blue };
CATCH_REGISTER_ENUM(Shade, Shade::red, Shade::green, Shade::blue)

CATCH_TRANSLATE_EXCEPTION(const ParseError& error) { return "cannot parse " + error.why; }

TEST_CASE("options: given by the project's main") {
  CHECK(data_dir == "/srv/data");
  CHECK(repeat == 3);
  CHECK(verbose);
  CHECK(mode == "fast");
}

METHOD_AS_TEST_CASE(Account::opens_empty, "methods: an account opens empty", "[method]")

ANON_TEST_CASE() { CHECK(Shade::green != Shade::red); }

TEST_CASE("fails: an enum shown by name") {
  const Shade picked = Shade::blue;
  CHECK(picked == Shade::red);
  CHECK(static_cast<Shade>(7) == Shade::green);
}

TEST_CASE("fails: a translated exception escapes") {
  SECTION("reading") { throw ParseError{"line 3"}; }
}

TEST_CASE("fails: an exception no translator knows escapes") { throw std::out_of_range("index 7"); }

// Templates over values: each test's TestType is the template applied to one argument list.
TEMPLATE_PRODUCT_TEST_CASE_SIG("products: arrays by size", "[product]", ((typename T, std::size_t S), T, S),
                               (std::array), ((int, 2), (char, 3))) {
  const TestType values{};
  CHECK(values.size() == sizeof(values) / sizeof(values[0]));
  CHECK((values.size() == 2 || values.size() == 3));
}

int main(int argc, char* argv[]) {
  Catch::Session session;
  using namespace Catch::clara;
  auto cli = session.cli() | Opt(data_dir, "dir")["--data-dir"]("where the data is") |
             Opt(repeat, "times")["-N"]["--repeat"]("how many times") | Opt(verbose)["--verbose"]("say more") |
             Opt(
                 [](const std::string& value) {
                   if (value != "fast" && value != "slow") return ParserResult::runtimeError("no mode " + value);
                   mode = value;
                   return ParserResult::ok(ParseResultType::Matched);
                 },
                 "fast|slow")["--mode"]("how to run");
  bool help = false;
  session.cli(cli | Help(help));
  if (argc == 2 && std::string(argv[1]) == "--options") {
    std::cout << session.cli();
    return 0;
  }
  REGISTER_TEST_CASE(registered_at_run_time, "registered: at run time", "[registered]");
  if (const int status = session.applyCommandLine(argc, argv)) return status;
  return session.run();
}

// The names of a typed test's entries: the types as the declaration writes them, or the
// compiler's names where the written list does not give one name per type.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/detail/declare.hpp"

namespace {

void no_run(std::size_t) {}

std::vector<std::string> names(std::string_view arguments_text, std::size_t list_at,
                               std::vector<std::string_view> compiler_names) {
  const harness::TestEntry declared{.name = "t", .source_file = "a.cpp", .start_line = 3};
  std::vector<std::string> found;
  for (const harness::TestEntry& entry : harness::detail::typed_rows(declared, arguments_text, list_at,
                                                                       compiler_names, &no_run)) {
    EXPECT_EQ(entry.row_function, &no_run);
    EXPECT_EQ(entry.row, found.size());
    EXPECT_EQ(entry.start_line, 3u);
    found.emplace_back(entry.name);
  }
  return found;
}

TEST(TypedRows, NamedAsWrittenElseByTheCompiler) {
  struct Case {
    std::string_view arguments_text;
    std::size_t list_at;
    std::vector<std::string_view> compiler_names;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"t, harness::types<int, std::string>", 1, {"int", "std::__cxx11::basic_string<char>"},
       {"t::int", "t::std::string"}},
      // Nested brackets keep their commas; options after the list are not types.
      {"t, ::harness::types<std::map<int, long>, std::array<int, (3 > 2)>>, harness::kind::unit", 1,
       {"m", "a"},
       {"t::std::map<int, long>", "t::std::array<int, (3 > 2)>"}},
      // The fixture's form: the list is the third argument.
      {"Stack, t, harness::types<int>, harness::ignore(\"a, (b\\\" >\")", 2, {"int"}, {"t::int"}},
      {"t, harness::types<char>, harness::ignore(\"x\"), harness::exclusive(\"<\")", 1, {"c"}, {"t::char"}},
      {"t, types<unsigned char, std::array<int, 1'000>>", 1, {"h", "a"},
       {"t::unsigned char", "t::std::array<int, 1'000>"}},
      // An alias, and a list whose parts are not one per type (a macro in it): the compiler's.
      {"t, Numbers", 1, {"int", "long int"}, {"t::int", "t::long int"}},
      {"t, harness::types<TWO_TYPES>", 1, {"int", "long"}, {"t::int", "t::long"}},
      {"t, my::types<int>", 1, {"my::X"}, {"t::my::X"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(c.arguments_text, c.list_at, c.compiler_names), c.want) << c.arguments_text;
  }
}

}  // namespace

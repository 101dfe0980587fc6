/*
 * Expands Catch2's template test macros into a class template holding the test's body and a static
 * object that declares one test per type. The preprocessor half strips parentheses, counts
 * arguments and applies a macro to each of them, turning the written lists into template
 * arguments. The type half then applies templates to argument lists, joins the resulting rows into
 * one list and hands it to DeclaredListOf. The macros at the end tie both together in a fixed
 * order: class, declaration, then the head of the body, which the test's own braces complete.
 */
#pragma once
// Catch2's lists of types as its template test macros take them: a type with a comma written in
// parentheses, (std::map<int, int>), and TEMPLATE_PRODUCT_TEST_CASE's templates applied to each
// of its types, ((int, float), char) giving Template<int, float> and Template<char>.

#include <string>
#include <string_view>

#include "harness_front/engine.hpp"

// `x` without the parentheses around it, when it has them: (std::map<int, int>) and int alike.
#define HARNESS_FRONT_STRIP(x) HARNESS_FRONT_STRIP_1(HARNESS_FRONT_STRIP_MARK x)
// Acts only when a parenthesis follows it. Before (int, float) it is called and leaves its own
// name and int, float without the parentheses; a macro does not expand again inside its own
// expansion, so the name stays. Before a plain int it is not called and stays as well. Both forms
// thus end up as the mark followed by the bare text.
#define HARNESS_FRONT_STRIP_MARK(...) HARNESS_FRONT_STRIP_MARK __VA_ARGS__
// This extra level expands the mark before STRIP_2 pastes onto it, since operands of ## are not
// expanded. Pasting at once would remove the mark but leave (int, float) in its parentheses.
#define HARNESS_FRONT_STRIP_1(...) HARNESS_FRONT_STRIP_2(__VA_ARGS__)
// The paste joins only the first token, the mark, and makes the name of the empty macro below,
// which vanishes. What is left for (int, float) is int, float, and for int just int.
#define HARNESS_FRONT_STRIP_2(...) HARNESS_FRONT_STRIPPED_##__VA_ARGS__
#define HARNESS_FRONT_STRIPPED_HARNESS_FRONT_STRIP_MARK

// A comma that does not split a macro's arguments, because arguments are separated before this
// name is expanded. It lets DeclaredTypes<id, ...> travel as the single declared_types argument.
// Once expanded it is an ordinary comma, so a macro that receives such an argument must not pass
// it on to another macro as one argument.
#define HARNESS_FRONT_COMMA ,

// m(a), m(b), ... for the arguments after `m`, at most 64 of them.
#define HARNESS_FRONT_EACH(m, ...) \
  HARNESS_DETAIL_CAT(HARNESS_FRONT_EACH_, HARNESS_FRONT_COUNT(__VA_ARGS__))(m, __VA_ARGS__)
// Puts the numbers 64 down to 0 behind the arguments, so that the number in 65th place is how many
// arguments there were. With two arguments, 62 of the numbers fill the places up to the 64th, 64
// down to 3, and the 65th is 2. An empty list still counts as 1, since it is one empty argument.
// The final 0 leaves something for the variadic part of COUNT_N even with one argument.
#define HARNESS_FRONT_COUNT(...) HARNESS_FRONT_COUNT_N(__VA_ARGS__, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
// Gives back its 65th argument. Past 64 arguments that place holds one of the caller's own
// arguments instead of a count, and the name that EACH pastes together no longer exists.
#define HARNESS_FRONT_COUNT_N(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, n, ...) n
// Ends the chain, and is the step without a comma after it, so the list has no trailing comma to
// upset a template argument list.
#define HARNESS_FRONT_EACH_1(m, x) m(x)
// A macro cannot expand itself, so the recursion is written out with one name per length. Each
// step handles the first argument and leaves the rest to the next lower number: EACH_3(m, a, b, c)
// gives m(a), then EACH_2(m, b, c), and so m(a), m(b), m(c).
#define HARNESS_FRONT_EACH_2(m, x, ...) m(x), HARNESS_FRONT_EACH_1(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_3(m, x, ...) m(x), HARNESS_FRONT_EACH_2(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_4(m, x, ...) m(x), HARNESS_FRONT_EACH_3(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_5(m, x, ...) m(x), HARNESS_FRONT_EACH_4(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_6(m, x, ...) m(x), HARNESS_FRONT_EACH_5(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_7(m, x, ...) m(x), HARNESS_FRONT_EACH_6(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_8(m, x, ...) m(x), HARNESS_FRONT_EACH_7(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_9(m, x, ...) m(x), HARNESS_FRONT_EACH_8(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_10(m, x, ...) m(x), HARNESS_FRONT_EACH_9(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_11(m, x, ...) m(x), HARNESS_FRONT_EACH_10(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_12(m, x, ...) m(x), HARNESS_FRONT_EACH_11(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_13(m, x, ...) m(x), HARNESS_FRONT_EACH_12(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_14(m, x, ...) m(x), HARNESS_FRONT_EACH_13(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_15(m, x, ...) m(x), HARNESS_FRONT_EACH_14(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_16(m, x, ...) m(x), HARNESS_FRONT_EACH_15(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_17(m, x, ...) m(x), HARNESS_FRONT_EACH_16(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_18(m, x, ...) m(x), HARNESS_FRONT_EACH_17(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_19(m, x, ...) m(x), HARNESS_FRONT_EACH_18(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_20(m, x, ...) m(x), HARNESS_FRONT_EACH_19(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_21(m, x, ...) m(x), HARNESS_FRONT_EACH_20(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_22(m, x, ...) m(x), HARNESS_FRONT_EACH_21(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_23(m, x, ...) m(x), HARNESS_FRONT_EACH_22(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_24(m, x, ...) m(x), HARNESS_FRONT_EACH_23(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_25(m, x, ...) m(x), HARNESS_FRONT_EACH_24(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_26(m, x, ...) m(x), HARNESS_FRONT_EACH_25(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_27(m, x, ...) m(x), HARNESS_FRONT_EACH_26(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_28(m, x, ...) m(x), HARNESS_FRONT_EACH_27(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_29(m, x, ...) m(x), HARNESS_FRONT_EACH_28(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_30(m, x, ...) m(x), HARNESS_FRONT_EACH_29(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_31(m, x, ...) m(x), HARNESS_FRONT_EACH_30(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_32(m, x, ...) m(x), HARNESS_FRONT_EACH_31(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_33(m, x, ...) m(x), HARNESS_FRONT_EACH_32(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_34(m, x, ...) m(x), HARNESS_FRONT_EACH_33(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_35(m, x, ...) m(x), HARNESS_FRONT_EACH_34(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_36(m, x, ...) m(x), HARNESS_FRONT_EACH_35(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_37(m, x, ...) m(x), HARNESS_FRONT_EACH_36(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_38(m, x, ...) m(x), HARNESS_FRONT_EACH_37(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_39(m, x, ...) m(x), HARNESS_FRONT_EACH_38(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_40(m, x, ...) m(x), HARNESS_FRONT_EACH_39(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_41(m, x, ...) m(x), HARNESS_FRONT_EACH_40(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_42(m, x, ...) m(x), HARNESS_FRONT_EACH_41(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_43(m, x, ...) m(x), HARNESS_FRONT_EACH_42(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_44(m, x, ...) m(x), HARNESS_FRONT_EACH_43(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_45(m, x, ...) m(x), HARNESS_FRONT_EACH_44(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_46(m, x, ...) m(x), HARNESS_FRONT_EACH_45(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_47(m, x, ...) m(x), HARNESS_FRONT_EACH_46(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_48(m, x, ...) m(x), HARNESS_FRONT_EACH_47(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_49(m, x, ...) m(x), HARNESS_FRONT_EACH_48(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_50(m, x, ...) m(x), HARNESS_FRONT_EACH_49(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_51(m, x, ...) m(x), HARNESS_FRONT_EACH_50(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_52(m, x, ...) m(x), HARNESS_FRONT_EACH_51(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_53(m, x, ...) m(x), HARNESS_FRONT_EACH_52(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_54(m, x, ...) m(x), HARNESS_FRONT_EACH_53(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_55(m, x, ...) m(x), HARNESS_FRONT_EACH_54(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_56(m, x, ...) m(x), HARNESS_FRONT_EACH_55(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_57(m, x, ...) m(x), HARNESS_FRONT_EACH_56(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_58(m, x, ...) m(x), HARNESS_FRONT_EACH_57(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_59(m, x, ...) m(x), HARNESS_FRONT_EACH_58(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_60(m, x, ...) m(x), HARNESS_FRONT_EACH_59(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_61(m, x, ...) m(x), HARNESS_FRONT_EACH_60(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_62(m, x, ...) m(x), HARNESS_FRONT_EACH_61(m, __VA_ARGS__)
#define HARNESS_FRONT_EACH_63(m, x, ...) m(x), HARNESS_FRONT_EACH_62(m, __VA_ARGS__)
// The longest list. Raising the limit means adding steps here and in EACH_WITH, and extending both
// the numbers in COUNT and the places in COUNT_N by the same amount.
#define HARNESS_FRONT_EACH_64(m, x, ...) m(x), HARNESS_FRONT_EACH_63(m, __VA_ARGS__)

// m(arg, a), m(arg, b), ... for the arguments after `m` and `arg`.
#define HARNESS_FRONT_EACH_WITH(m, arg, ...) \
  HARNESS_DETAIL_CAT(HARNESS_FRONT_EACH_WITH_, HARNESS_FRONT_COUNT(__VA_ARGS__))(m, arg, __VA_ARGS__)
// The end of a second chain, which carries one fixed argument along. It is used to put the same
// class name in front of each argument list: with INSTANCE, id and (int, 5) it gives id<int, 5>.
#define HARNESS_FRONT_EACH_WITH_1(m, a, x) m(a, x)
// Works as EACH_2 does, with a handed on unchanged at each step. It has to be a single macro
// argument; the macros below pass a name such as the one pasted from id and _applier.
#define HARNESS_FRONT_EACH_WITH_2(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_1(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_3(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_2(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_4(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_3(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_5(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_4(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_6(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_5(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_7(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_6(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_8(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_7(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_9(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_8(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_10(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_9(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_11(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_10(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_12(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_11(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_13(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_12(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_14(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_13(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_15(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_14(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_16(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_15(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_17(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_16(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_18(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_17(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_19(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_18(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_20(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_19(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_21(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_20(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_22(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_21(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_23(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_22(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_24(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_23(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_25(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_24(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_26(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_25(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_27(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_26(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_28(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_27(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_29(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_28(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_30(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_29(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_31(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_30(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_32(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_31(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_33(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_32(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_34(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_33(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_35(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_34(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_36(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_35(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_37(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_36(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_38(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_37(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_39(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_38(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_40(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_39(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_41(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_40(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_42(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_41(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_43(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_42(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_44(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_43(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_45(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_44(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_46(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_45(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_47(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_46(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_48(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_47(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_49(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_48(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_50(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_49(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_51(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_50(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_52(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_51(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_53(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_52(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_54(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_53(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_55(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_54(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_56(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_55(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_57(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_56(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_58(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_57(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_59(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_58(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_60(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_59(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_61(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_60(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_62(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_61(m, a, __VA_ARGS__)
#define HARNESS_FRONT_EACH_WITH_63(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_62(m, a, __VA_ARGS__)
// Shares the limit of 64 with EACH, as both choose their step through HARNESS_FRONT_COUNT.
#define HARNESS_FRONT_EACH_WITH_64(m, a, x, ...) m(a, x), HARNESS_FRONT_EACH_WITH_63(m, a, __VA_ARGS__)

// The parts of a _SIG macro's signature ((typename T, int V), T, V): its template's parameters
// (typename T, int V) and the arguments that name them (T, V).
#define HARNESS_FRONT_CALL(m, ...) m(__VA_ARGS__)
// Must be reached through HARNESS_FRONT_CALL when its input comes from another macro. Written
// directly as HEAD(STRIP(sig)), the whole of STRIP(sig) would be taken as first, commas and all;
// CALL expands it and only then are the arguments split.
#define HARNESS_FRONT_HEAD(first, ...) first
// Needs the same detour through CALL as HEAD, for the same reason.
#define HARNESS_FRONT_TAIL(first, ...) __VA_ARGS__
// For ((typename T, int V), T, V) the inner STRIP gives (typename T, int V), T, V; HEAD keeps
// (typename T, int V), and the outer STRIP leaves typename T, int V, ready to stand between
// template's angle brackets.
#define HARNESS_FRONT_SIG_PARAMETERS(sig) \
  HARNESS_FRONT_STRIP(HARNESS_FRONT_CALL(HARNESS_FRONT_HEAD, HARNESS_FRONT_STRIP(sig)))
// For the same signature it gives T, V. These names must repeat the parameters in their order,
// because the macros below use them to name the template's own specialization, as in id<T, V>.
#define HARNESS_FRONT_SIG_ARGUMENTS(sig) HARNESS_FRONT_CALL(HARNESS_FRONT_TAIL, HARNESS_FRONT_STRIP(sig))
// A _SIG macro's instance of `id` for one of its argument lists: (int, 5) as id<int, 5>.
#define HARNESS_FRONT_INSTANCE(id, x) id<HARNESS_FRONT_STRIP(x)>

// One of TEMPLATE_PRODUCT_TEST_CASE's types, its template's arguments as a function's parameters:
// int as void(int), (int, float) as void(int, float).
#define HARNESS_FRONT_ARGUMENTS(x) void(HARNESS_FRONT_STRIP(x))

namespace harness::front {

// The templates and the argument lists of a TEMPLATE_PRODUCT_TEST_CASE.
template <template <class...> class... Ts>
struct Templates {};
// Holds one type per argument list, in one of two forms: function types such as void(int, float)
// for the plain product, or instances of the _arguments struct for the _SIG product. In the
// macro's types argument, (int, float) means two lists of one type each, while ((int, float))
// means one list of two.
template <class... Arguments>
struct ArgumentLists {};

// Left undefined on purpose of the match: only a function type void(...) has a specialization, so
// another kind of argument list fails to compile here.
template <template <class...> class T, class Arguments>
struct Applied;
// Reads the arguments back out of the function type, which served to carry several types as one:
// std::map with void(int, float) gives std::map<int, float>. The function itself is never declared
// or called. As in function types generally, a top-level const on a parameter is dropped and an
// array becomes a pointer.
template <template <class...> class T, class... As>
struct Applied<T, void(As...)> {
  using type = T<As...>;
};

// The test of one instance of a _SIG macro's template, `Instance` (its own class, its arguments
// values as well as types).
template <class Instance>
struct InstanceRun {
  // DeclaredTypes is given a template with a single type parameter, which a _SIG class with
  // parameters such as (typename T, int V) is not. The finished instance id<int, 5> is therefore
  // passed as the type, and this forwards to it under the same static name that the one-parameter
  // test classes offer.
  static void harness_front_run() { Instance::harness_front_run(); }
};

// Flattens several lists into one. It has no definition for zero lists, so at least one row must
// be given.
template <class... Lists>
struct Joined;
// The end of the recursion: a single list is its own result.
template <template <class...> class List, class... Ts>
struct Joined<List<Ts...>> {
  using type = List<Ts...>;
};
// Merges the first two lists and goes on with the rest by inheriting, so type comes from the last
// step. Rows <A, B>, <C> and <D> become <A, B, C> and <D>, then <A, B, C, D>. The order is kept
// and duplicates stay. The lists must come from the same template, here TypeRow.
template <template <class...> class List, class... Ts, class... Us, class... Rest>
struct Joined<List<Ts...>, List<Us...>, Rest...> : Joined<List<Ts..., Us...>, Rest...> {};

// An empty carrier for a pack of types. It is what lets the rows be told apart while they are
// being joined, since two packs side by side would run together.
template <class... Ts>
struct TypeRow {};
// One row of the product: T stays fixed while Arguments expands. For a template A with void(int)
// and void(char) the row is A<int>, A<char>.
template <template <class...> class T, class... Arguments>
using AppliedRow = TypeRow<typename Applied<T, Arguments>::type...>;

// DeclaredTypes over each template applied to each argument list, template by template.
template <template <class> class Test, class Templates, class Arguments>
struct DeclaredProduct;
// Two packs expand at different depths: Arguments inside each AppliedRow, Ts around it. Templates
// A and B with the lists int and char give the rows <A<int>, A<char>> and <B<int>, B<char>>,
// joined to four types in that order. The test names are built separately from the macro
// arguments' text by product_type_names, so a change of the order here has to be checked against
// it.
template <template <class> class Test, template <class...> class... Ts, class... Arguments>
struct DeclaredProduct<Test, Templates<Ts...>, ArgumentLists<Arguments...>> {
  using type = typename DeclaredListOf<Test, typename Joined<AppliedRow<Ts, Arguments...>...>::type>::type;
};

// The templates of a TEMPLATE_PRODUCT_TEST_CASE_SIG, each one whose `apply<Arguments>::type` is
// the template applied to an argument list of its signature (values as well as types).
template <class... Appliers>
struct AppliersOf {};
// Here the applier does what Applied does above, because a template with value parameters cannot
// be passed as template <class...> class. For std::array and (int, 2) the list is held as
// _arguments<int, 2>; the applier made for std::array matches it in its apply specialization and
// gives std::array<int, 2>. The word template is needed because Applier is a dependent type.
template <class Applier, class... Arguments>
using AppliedSigRow = TypeRow<typename Applier::template apply<Arguments>::type...>;

// DeclaredTypes over each template of a _SIG product applied to each argument list, template by
// template.
template <template <class> class Test, class Appliers, class Arguments>
struct DeclaredSigProduct;
// Same nesting as DeclaredProduct, with appliers in the place of templates: two appliers and three
// argument lists give six types, the first applier's three first. Both products end in
// DeclaredListOf, the same step that TEMPLATE_LIST_TEST_CASE uses on a list the test supplies
// itself.
template <template <class> class Test, class... Ps, class... Arguments>
struct DeclaredSigProduct<Test, AppliersOf<Ps...>, ArgumentLists<Arguments...>> {
  using type = typename DeclaredListOf<Test, typename Joined<AppliedSigRow<Ps, Arguments...>...>::type>::type;
};

}  // namespace harness::front

// The class template whose member a Catch2 template test's body is: `base` is empty, or
// ": Fixture<TestType>" for the _METHOD forms, whose body names the fixture's members through
// `this->`. The body follows HARNESS_FRONT_CATCH_TEMPLATE_BODY(id).
#define HARNESS_FRONT_CATCH_TEMPLATE_CLASS(id, base)                                                   \
  namespace {                                                                                          \
  template <class TestType>                                                                            \
  struct id base {                                                                                     \
    void harness_front_body();                                                                         \
    static void harness_front_run() { id().harness_front_body(); }                                     \
  };                                                                                                   \
  }
// Ends at the parameter list, without a brace or semicolon, so that the braces the test writes
// after the macro become the member's body. It therefore has to come last in the macros that use
// it. Being a member of a class template, the body can name TestType, and is instantiated for each
// type that the declaration lists.
#define HARNESS_FRONT_CATCH_TEMPLATE_BODY(id)                                                          \
  template <class TestType>                                                                            \
  void id<TestType>::harness_front_body()
// Defines an object at namespace scope, so its constructor receives the test's details as the
// program initializes, with no call from the test. Its name is pasted from id, which must
// therefore differ between tests of one source file. The naming argument is put behind
// TemplateNaming:: and has to be one of its names, catch2 or catch2_list in the macros below. The
// declared_types argument arrives with its commas hidden or still unexpanded, and is used here
// outside any further macro call, where its commas do no harm.
#define HARNESS_FRONT_CATCH_TEMPLATE_DECLARED(id, declared_types, naming, class_name, name, tags, names) \
  static const declared_types HARNESS_DETAIL_CAT(id, _declared)(::harness::front::TemplateNaming::naming, \
                                                                ::harness::front::NameAndTags{name, tags}, \
                                                                class_name, names, __FILE__, __LINE__);

// TEMPLATE_TEST_CASE(name, tags, types...) and its _METHOD: one test per type, a type with a comma
// written in parentheses.
#define HARNESS_FRONT_CATCH_TEMPLATE(id, base, class_name, name, tags, ...)                           \
  HARNESS_FRONT_CATCH_TEMPLATE_CLASS(id, base)                                                         \
  HARNESS_FRONT_CATCH_TEMPLATE_DECLARED(                                                               \
      id, ::harness::front::DeclaredTypes<id HARNESS_FRONT_COMMA HARNESS_FRONT_EACH(HARNESS_FRONT_STRIP, __VA_ARGS__)>, \
      catch2, class_name, name, tags, #__VA_ARGS__)                                                    \
  HARNESS_FRONT_CATCH_TEMPLATE_BODY(id)

// TEMPLATE_LIST_TEST_CASE(name, tags, list): one test per type of the list.
#define HARNESS_FRONT_CATCH_TEMPLATE_LIST(id, base, class_name, name, tags, list)                     \
  HARNESS_FRONT_CATCH_TEMPLATE_CLASS(id, base)                                                         \
  HARNESS_FRONT_CATCH_TEMPLATE_DECLARED(id, typename ::harness::front::DeclaredListOf<id HARNESS_FRONT_COMMA list>::type, \
                                        catch2_list, class_name, name, tags, #list)                    \
  HARNESS_FRONT_CATCH_TEMPLATE_BODY(id)

// TEMPLATE_PRODUCT_TEST_CASE(name, tags, templates, types) and its _METHOD: one test per template
// and type, each template's and type's list in parentheses when it has more than one.
#define HARNESS_FRONT_CATCH_TEMPLATE_PRODUCT(id, base, class_name, name, tags, templates, types)      \
  HARNESS_FRONT_CATCH_TEMPLATE_CLASS(id, base)                                                         \
  HARNESS_FRONT_CATCH_TEMPLATE_DECLARED(                                                               \
      id,                                                                                              \
      typename ::harness::front::DeclaredProduct<                                                      \
          id HARNESS_FRONT_COMMA ::harness::front::Templates<HARNESS_FRONT_STRIP(templates)> HARNESS_FRONT_COMMA \
              ::harness::front::ArgumentLists<HARNESS_FRONT_EACH(HARNESS_FRONT_ARGUMENTS, HARNESS_FRONT_STRIP(types))>>::type, \
      catch2, class_name, name, tags, ::harness::front::product_type_names(#templates, #types))       \
  HARNESS_FRONT_CATCH_TEMPLATE_BODY(id)

// TEMPLATE_TEST_CASE_SIG(name, tags, ((typename T, int V), T, V), (int, 5), ...) and its _METHOD:
// one test per argument list, named "name - int, 5"; the body names the signature's parameters.
#define HARNESS_FRONT_CATCH_TEMPLATE_SIG(id, base, class_name, name, tags, sig, ...)                  \
  namespace {                                                                                          \
  template <HARNESS_FRONT_SIG_PARAMETERS(sig)>                                                         \
  struct id base {                                                                                     \
    void harness_front_body();                                                                         \
    static void harness_front_run() { id().harness_front_body(); }                                     \
  };                                                                                                   \
  }                                                                                                    \
  HARNESS_FRONT_CATCH_TEMPLATE_DECLARED(                                                               \
      id,                                                                                              \
      ::harness::front::DeclaredTypes<::harness::front::InstanceRun HARNESS_FRONT_COMMA                \
                                          HARNESS_FRONT_EACH_WITH(HARNESS_FRONT_INSTANCE, id, __VA_ARGS__)>, \
      catch2, class_name, name, tags, #__VA_ARGS__)                                                    \
  template <HARNESS_FRONT_SIG_PARAMETERS(sig)>                                                         \
  void id<HARNESS_FRONT_SIG_ARGUMENTS(sig)>::harness_front_body()

// TEMPLATE_PRODUCT_TEST_CASE_SIG(name, tags, ((typename T, std::size_t S), T, S), (std::array),
// ((int, 2), (char, 3))) and its _METHOD: one test per template and argument list, named
// "name - std::array<int, 2>"; the body names TestType. Each argument list is held as an
// `_arguments` instance, which each template's `_applier` unpacks into the template.
#define HARNESS_FRONT_CATCH_TEMPLATE_PRODUCT_SIG(id, base, class_name, name, tags, sig, templates, types) \
  namespace {                                                                                          \
  template <HARNESS_FRONT_SIG_PARAMETERS(sig)>                                                         \
  struct HARNESS_DETAIL_CAT(id, _arguments) {};                                                        \
  template <template <HARNESS_FRONT_SIG_PARAMETERS(sig)> class harness_front_template>                 \
  struct HARNESS_DETAIL_CAT(id, _applier) {                                                            \
    template <class Arguments>                                                                         \
    struct apply;                                                                                      \
    template <HARNESS_FRONT_SIG_PARAMETERS(sig)>                                                       \
    struct apply<HARNESS_DETAIL_CAT(id, _arguments)<HARNESS_FRONT_SIG_ARGUMENTS(sig)>> {               \
      using type = harness_front_template<HARNESS_FRONT_SIG_ARGUMENTS(sig)>;                           \
    };                                                                                                 \
  };                                                                                                   \
  }                                                                                                    \
  HARNESS_FRONT_CATCH_TEMPLATE_CLASS(id, base)                                                         \
  HARNESS_FRONT_CATCH_TEMPLATE_DECLARED(                                                               \
      id,                                                                                              \
      typename ::harness::front::DeclaredSigProduct<                                                   \
          id HARNESS_FRONT_COMMA ::harness::front::AppliersOf<HARNESS_FRONT_EACH_WITH(                 \
              HARNESS_FRONT_INSTANCE, HARNESS_DETAIL_CAT(id, _applier), HARNESS_FRONT_STRIP(templates))> \
              HARNESS_FRONT_COMMA ::harness::front::ArgumentLists<HARNESS_FRONT_EACH_WITH(             \
                  HARNESS_FRONT_INSTANCE, HARNESS_DETAIL_CAT(id, _arguments), HARNESS_FRONT_STRIP(types))>>::type, \
      catch2, class_name, name, tags, ::harness::front::product_type_names(#templates, #types))       \
  HARNESS_FRONT_CATCH_TEMPLATE_BODY(id)

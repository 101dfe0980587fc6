#pragma once
// Catch2's command-line parser (Catch::clara in Catch2 2, Catch::Clara in Catch2 3) as a project's
// own main uses it: options of its own added to the Session's, read out of the command line before
// the harness reads the rest.
//
//     std::string data_dir;
//     Catch::Session session;
//     using namespace Catch::clara;
//     auto cli = session.cli() | Opt(data_dir, "dir")["--data-dir"]("where the data is");
//     session.cli(cli);
//     if (int status = session.applyCommandLine(argc, argv)) return status;
//     return session.run();

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness_front/catch2.hpp"

namespace Catch::Clara {

enum class ParseResultType { Matched, NoMatch, ShortCircuitAll, ShortCircuitSame };

// What setting an option's value gave: ok (with how it matched) or an error with its message. A
// lambda bound to an option may return one to refuse its value.
class ParserResult {
 public:
  static ParserResult ok(ParseResultType type = ParseResultType::Matched) { return ParserResult(true, type, {}); }
  static ParserResult runtimeError(std::string message) {
    return ParserResult(false, ParseResultType::NoMatch, std::move(message));
  }
  static ParserResult logicError(std::string message) { return runtimeError(std::move(message)); }
  explicit operator bool() const { return ok_; }
  ParseResultType type() const { return type_; }
  std::string errorMessage() const { return message_; }

 private:
  ParserResult(bool ok, ParseResultType type, std::string message)
      : ok_(ok), type_(type), message_(std::move(message)) {}
  bool ok_;
  ParseResultType type_;
  std::string message_;
};

namespace detail {

// `source` read into `target` as Catch2 reads an option's value; a bool takes y/yes/true/on/1 and
// n/no/false/off/0 in any case.
template <class T>
ParserResult convert_into(const std::string& source, T& target) {
  if constexpr (std::is_same_v<T, std::string>) {
    target = source;
  } else if constexpr (std::is_same_v<T, bool>) {
    std::string lower;
    for (char c : source) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (lower == "y" || lower == "yes" || lower == "true" || lower == "on" || lower == "1") {
      target = true;
    } else if (lower == "n" || lower == "no" || lower == "false" || lower == "off" || lower == "0") {
      target = false;
    } else {
      return ParserResult::runtimeError("Expected a boolean value but did not recognise: '" + source + "'");
    }
  } else {
    std::istringstream in(source);
    T value{};
    in >> value;
    if (in.fail() || !in.eof()) return ParserResult::runtimeError("Unable to convert '" + source + "' to destination type");
    target = std::move(value);
  }
  return ParserResult::ok();
}

// The one argument a lambda bound to an option takes.
template <class F>
struct LambdaArgument;
template <class C, class R, class A>
struct LambdaArgument<R (C::*)(A) const> {
  using type = std::remove_cv_t<std::remove_reference_t<A>>;
};
template <class C, class R, class A>
struct LambdaArgument<R (C::*)(A)> {
  using type = std::remove_cv_t<std::remove_reference_t<A>>;
};

template <class L>
concept unary_lambda = requires { &L::operator(); };

// What an option or argument sets: a variable, a list it appends to, or a lambda it calls.
class Bound {
 public:
  virtual ~Bound() = default;
  virtual bool is_flag() const = 0;
  virtual ParserResult set_value(const std::string& value) = 0;
};

template <class T>
class BoundValue : public Bound {
 public:
  explicit BoundValue(T& target) : target_(target) {}
  bool is_flag() const override { return false; }
  ParserResult set_value(const std::string& value) override { return convert_into(value, target_); }

 private:
  T& target_;
};

template <class T>
class BoundValue<std::vector<T>> : public Bound {
 public:
  explicit BoundValue(std::vector<T>& target) : target_(target) {}
  bool is_flag() const override { return false; }
  ParserResult set_value(const std::string& value) override {
    T item{};
    ParserResult result = convert_into(value, item);
    if (result) target_.push_back(std::move(item));
    return result;
  }

 private:
  std::vector<T>& target_;
};

template <class L>
class BoundLambda : public Bound {
 public:
  BoundLambda(const L& lambda, bool flag) : lambda_(lambda), flag_(flag) {}
  bool is_flag() const override { return flag_; }
  ParserResult set_value(const std::string& value) override {
    typename LambdaArgument<decltype(&L::operator())>::type argument{};
    ParserResult result = convert_into(value, argument);
    if (!result) return result;
    if constexpr (std::is_same_v<decltype(lambda_(argument)), ParserResult>) {
      return lambda_(argument);
    } else {
      lambda_(argument);
      return ParserResult::ok();
    }
  }

 private:
  L lambda_;
  bool flag_;
};

class BoundFlag : public Bound {
 public:
  explicit BoundFlag(bool& target) : target_(target) {}
  bool is_flag() const override { return true; }
  ParserResult set_value(const std::string& value) override { return convert_into(value, target_); }

 private:
  bool& target_;
};

}  // namespace detail

// What an option and an argument share: what they set, the hint for their value, their help text.
template <class Derived>
class ParserRefImpl {
 public:
  // The help text.
  Derived& operator()(std::string description) {
    description_ = std::move(description);
    return static_cast<Derived&>(*this);
  }
  Derived& required() {
    required_ = true;
    return static_cast<Derived&>(*this);
  }
  Derived& optional() {
    required_ = false;
    return static_cast<Derived&>(*this);
  }
  const std::string& hint() const { return hint_; }
  const std::string& description() const { return description_; }
  bool is_required() const { return required_; }
  // Sets `value`, or for a flag reads it as a bool.
  ParserResult set_value(const std::string& value) const { return bound_->set_value(value); }
  bool is_flag() const { return bound_->is_flag(); }

 protected:
  ParserRefImpl(std::shared_ptr<detail::Bound> bound, std::string hint)
      : bound_(std::move(bound)), hint_(std::move(hint)) {}

 private:
  std::shared_ptr<detail::Bound> bound_;
  std::string hint_;
  std::string description_;
  bool required_ = false;
};

// An option: Opt(variable, "hint")["-n"]["--name"]("help") takes a value, Opt(flag)["--name"] or
// Opt([](bool) {...})["--name"] none. A lambda's one argument is converted from the value.
class Opt : public ParserRefImpl<Opt> {
 public:
  explicit Opt(bool& flag) : ParserRefImpl(std::make_shared<detail::BoundFlag>(flag), {}) {}
  template <detail::unary_lambda L>
  explicit Opt(const L& lambda) : ParserRefImpl(std::make_shared<detail::BoundLambda<L>>(lambda, true), {}) {}
  template <detail::unary_lambda L>
  Opt(const L& lambda, std::string hint)
      : ParserRefImpl(std::make_shared<detail::BoundLambda<L>>(lambda, false), std::move(hint)) {}
  template <class T>
    requires(!detail::unary_lambda<T>)
  Opt(T& target, std::string hint)
      : ParserRefImpl(std::make_shared<detail::BoundValue<T>>(target), std::move(hint)) {}

  // One more name of the option ("-n", "--name").
  Opt& operator[](std::string name) {
    names_.push_back(std::move(name));
    return *this;
  }
  // Whether `name` is one of the option's names.
  bool is_named(const std::string& name) const {
    for (const std::string& own : names_) {
      if (own == name) return true;
    }
    return false;
  }
  const std::vector<std::string>& names() const { return names_; }
  // Whether its tokens stay on the command line for the harness too (Help's do).
  bool passes_on() const { return passes_on_; }

 protected:
  bool passes_on_ = false;

 private:
  std::vector<std::string> names_;
};

// A positional argument: Arg(variable, "hint"). Catch2's own test patterns take every positional
// token first, so an argument of the project's gets none, as under Catch2.
class Arg : public ParserRefImpl<Arg> {
 public:
  template <detail::unary_lambda L>
  Arg(const L& lambda, std::string hint)
      : ParserRefImpl(std::make_shared<detail::BoundLambda<L>>(lambda, false), std::move(hint)) {}
  template <class T>
    requires(!detail::unary_lambda<T>)
  Arg(T& target, std::string hint)
      : ParserRefImpl(std::make_shared<detail::BoundValue<T>>(target), std::move(hint)) {}
};

// -?, -h and --help, which set `shown` and stay on the command line: the harness answers them
// with its help when the run starts.
struct Help : Opt {
  explicit Help(bool& shown) : Opt(shown) {
    (*this)["-?"]["-h"]["--help"]("display usage information");
    passes_on_ = true;
  }
};

// The options and arguments of a command line, composed with |.
class Parser {
 public:
  Parser() = default;
  Parser(const Opt& option) { options_.push_back(option); }
  Parser(const Arg& argument) { arguments_.push_back(argument); }

  Parser& operator|=(const Opt& option) {
    options_.push_back(option);
    return *this;
  }
  Parser& operator|=(const Arg& argument) {
    arguments_.push_back(argument);
    return *this;
  }
  Parser& operator|=(const Parser& other) {
    options_.insert(options_.end(), other.options_.begin(), other.options_.end());
    arguments_.insert(arguments_.end(), other.arguments_.begin(), other.arguments_.end());
    return *this;
  }
  template <class T>
  Parser operator|(const T& other) const {
    Parser composed = *this;
    composed |= other;
    return composed;
  }

  // Reads the options it has out of `arguments` (the program path first), as "--name value",
  // "--name=value" or a flag's "--name", and leaves every other token where it was. Returns the
  // first error: a value missing or not converted.
  ParserResult take_options(std::vector<std::string>& arguments) const {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string& token = arguments[i];
      const Opt* option = nullptr;
      std::string name = token;
      std::string value;
      bool has_value = false;
      if (i != 0 && token.size() > 1 && token[0] == '-') {
        const std::size_t equals = token.find('=');
        if (equals != std::string::npos) {
          name = token.substr(0, equals);
          value = token.substr(equals + 1);
          has_value = true;
        }
        for (const Opt& own : options_) {
          if (own.is_named(name)) option = &own;
        }
      }
      if (option == nullptr || option->passes_on()) rest.push_back(token);
      if (option == nullptr) continue;
      if (!has_value && !option->is_flag()) {
        if (i + 1 == arguments.size()) return ParserResult::runtimeError("Expected argument following " + token);
        value = arguments[++i];
        has_value = true;
      }
      ParserResult result = option->set_value(has_value ? value : "true");
      if (!result) return result;
    }
    arguments = std::move(rest);
    return ParserResult::ok();
  }

  const std::vector<Opt>& options() const { return options_; }

 private:
  std::vector<Opt> options_;
  std::vector<Arg> arguments_;
};

// The project's options, one a line, as a main shows them beside the harness's --help:
// "  -N, --repeat <times>    how many times".
inline std::ostream& operator<<(std::ostream& out, const Parser& parser) {
  for (const Opt& option : parser.options()) {
    std::string line = "  ";
    for (const std::string& name : option.names()) line.append(line.size() > 2 ? ", " : "").append(name);
    if (!option.is_flag()) line.append(" <").append(option.hint()).append(">");
    if (!option.description().empty()) {
      line.append(line.size() < 28 ? 28 - line.size() : 2, ' ').append(option.description());
    }
    out << line << '\n';
  }
  return out;
}

inline Parser operator|(const Opt& lhs, const Opt& rhs) { return Parser(lhs) | rhs; }
inline Parser operator|(const Opt& lhs, const Arg& rhs) { return Parser(lhs) | rhs; }
inline Parser operator|(const Arg& lhs, const Opt& rhs) { return Parser(lhs) | rhs; }
inline Parser operator|(const Arg& lhs, const Arg& rhs) { return Parser(lhs) | rhs; }

}  // namespace Catch::Clara

namespace Catch {
namespace clara = Clara;

template <class P>
const P& Session::cli() const {
  if (parser_ == nullptr) {
    // The harness reads its own options; the Session's parser starts empty for the project's.
    parser_ = new P();
    drop_parser_ = [](void* parser) { delete static_cast<P*>(parser); };
    take_options_ = [](const void* parser, std::vector<std::string>& arguments) {
      const Clara::ParserResult result = static_cast<const P*>(parser)->take_options(arguments);
      return result ? std::string() : result.errorMessage();
    };
  }
  return *static_cast<const P*>(parser_);
}

template <class P>
void Session::cli(const P& parser) {
  cli<P>();
  *static_cast<P*>(parser_) = parser;
}

}  // namespace Catch

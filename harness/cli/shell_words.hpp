#pragma once
// A command line in a variable, split into words as a POSIX shell splits a simple command, with
// no shell run and nothing expanded.

#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The words of a command line, or why it has none.
struct ShellWords {
  std::vector<std::string> words;
  std::string error;  // empty when the line was split; otherwise the reason, in words
};

// Splits `line` as sh splits the words of a command: blanks (space, tab, newline) separate words;
// a backslash outside quotes keeps the next character as it is, and a backslash before a newline
// joins the lines; '...' keeps everything up to the next ' as it is; "..." does the same except
// that a backslash escapes `$`, a backquote, `"`, `\` and a newline (joining the lines) and is kept
// before anything else; quoted and unquoted parts next to each other make one word, and "" or ''
// alone an empty word. A backslash that ends the line stands for itself, as in sh. Nothing is
// expanded and there are no operators or comments: `$`, `*`, `~`, `;`, `|`, `#` and the like are
// ordinary characters. An unterminated quote is an error.
ShellWords split_shell_words(std::string_view line);

}  // namespace harness

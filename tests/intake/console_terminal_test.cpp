// The console report on a real pseudo-terminal: colour reaches it as exactly the escape sequences
// of the terminal's terminfo description, and never when colour is off, the output is redirected
// or capture is off in auto mode, or NO_COLOR is set in auto mode.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/process.hpp"

#include <curses.h>
#include <term.h>

namespace {

struct TerminalRun {
  std::string out;
  int status = -1;
};

// Runs `program` with `args` on a fresh pseudo-terminal in raw mode (so the bytes arrive as
// written, without line-end translation), TERM=xterm-256color, NO_COLOR unset unless `env` sets
// it, and collects everything it writes.
TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                            std::vector<std::pair<std::string, std::string>> env = {}) {
  env.emplace_back("TERM", "xterm-256color");
  env.emplace_back("BIN_EXE_yex", YEX_EXE);
  std::vector<std::string> env_text;
  for (const auto& [name, value] : platform::merged_environment(env, {"NO_COLOR"})) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& item : env_text) envp.push_back(item.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& item : argv_text) argv.push_back(item.data());
  argv.push_back(nullptr);

  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end of output: EIO once the terminal's last writer has gone
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// What the xterm-256color description says, read with the terminfo library itself.
struct Expected {
  std::string red, green, yellow, reset;
};

Expected xterm_256color() {
  int error = 0;
  EXPECT_EQ(setupterm("xterm-256color", STDOUT_FILENO, &error), OK);
  char* setaf = tigetstr(const_cast<char*>("setaf"));
  Expected e{tiparm(setaf, 1), tiparm(setaf, 2), tiparm(setaf, 3), tigetstr(const_cast<char*>("sgr0"))};
  del_curterm(cur_term);
  return e;
}

// `text` with each occurrence of `piece` removed; counts the removals.
std::size_t remove_all(std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at; (at = text.find(piece)) != std::string::npos; ++count) text.erase(at, piece.size());
  return count;
}

TEST(ConsoleTerminal, SuiteInAutoModeShowsTerminfoGreen) {
  const Expected xterm = xterm_256color();
  TerminalRun run = run_on_terminal(SUITE_EXE, {});
  ASSERT_EQ(run.status, 0) << run.out;
  // Three results and the summary: ok in green, then the reset.
  EXPECT_EQ(remove_all(run.out, xterm.green + "ok" + xterm.reset), 4u) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
}

TEST(ConsoleTerminal, FixtureInAutoModeShowsRedGreenAndYellow) {
  const Expected xterm = xterm_256color();
  for (const char* format : {"--color=auto", "-q"}) {
    TerminalRun run = run_on_terminal(FIXTURE_EXE, {format});
    ASSERT_EQ(run.status, 101) << run.out;
    const bool pretty = std::string(format) != "-q";
    EXPECT_EQ(remove_all(run.out, xterm.red + "FAILED" + xterm.reset), 2u) << run.out;
    EXPECT_EQ(remove_all(run.out, xterm.yellow + (pretty ? "ignored, not today" : "i") + xterm.reset), 1u) << run.out;
    EXPECT_EQ(remove_all(run.out, xterm.green + (pretty ? "ok" : ".") + xterm.reset), 1u) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  }
}

TEST(ConsoleTerminal, NoEscapeWhenColourIsOff) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--color=never"}, {"--no-capture"},
                                                                {"--no-capture", "-q"}}) {
    const TerminalRun run = run_on_terminal(FIXTURE_EXE, args);
    EXPECT_EQ(run.status, 101) << run.out;
    EXPECT_NE(run.out.find("test result: FAILED."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << args.front() << "\n" << run.out;
  }
}

// A non-empty NO_COLOR turns off auto mode's colour on a terminal; forced colour stays.
TEST(ConsoleTerminal, NoColorTurnsOffAutoModeOnly) {
  const Expected xterm = xterm_256color();
  struct Case {
    std::string color;
    std::string no_color;
    bool coloured;
  };
  for (const Case& c : {Case{"--color=auto", "1", false}, Case{"--color=auto", "", true},
                        Case{"--color=always", "1", true}}) {
    const TerminalRun run = run_on_terminal(FIXTURE_EXE, {c.color}, {{"NO_COLOR", c.no_color}});
    EXPECT_EQ(run.status, 101) << run.out;
    EXPECT_NE(run.out.find("1 passed; 1 failed; 1 ignored"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(xterm.red + "FAILED" + xterm.reset) != std::string::npos, c.coloured)
        << c.color << " NO_COLOR=" << c.no_color << "\n" << run.out;
    if (!c.coloured) {
      EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    }
  }
}

TEST(ConsoleTerminal, RedirectedOutputIsPlainUnlessColourIsForced) {
  auto run = [](std::string color) {
    platform::Command command(FIXTURE_EXE);
    command.arg(std::move(color)).env("TERM", "xterm-256color");
    return command.run().out.str();
  };
  const std::string automatic = run("--color=auto");
  EXPECT_NE(automatic.find("test fails ... FAILED\n"), std::string::npos) << automatic;
  EXPECT_EQ(automatic.find('\x1b'), std::string::npos) << automatic;
  const std::string forced = run("--color=always");
  EXPECT_NE(forced.find("\x1b[31mFAILED\x1b(B\x1b[m"), std::string::npos) << forced;
}

// vt100's reset is "\E[m^O$<2>": the delay at its end is timing for the terminal, never text.
TEST(ConsoleTerminal, Vt100ResetIsWrittenWithoutItsDelay) {
  platform::Command command(FIXTURE_EXE);
  command.arg("--color=always").env("TERM", "vt100");
  const std::string out = command.run().out.str();
  EXPECT_NE(out.find("test fails ... FAILED\x1b[m\x0f\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("$<"), std::string::npos) << out;
}

}  // namespace

#include "platform/console/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/key_sequences.h"
#include "platform/console/keyboard_testing.h"
#include "platform/fault_seam_testing.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_state.h"

namespace {

const std::string kEscape = "\x1b";

std::string Scan(unsigned char code) { return std::string{'\0', static_cast<char>(code)}; }

struct DecodeCase {
  std::string input;
  MoreInput more;
  std::size_t length;
  std::string text;
};

TEST(DecodeKey, TurnsTerminalKeysIntoPcKeys) {
  const MoreInput may = MoreInput::MayFollow;
  const MoreInput none = MoreInput::None;
  const std::vector<DecodeCase> cases = {
      {"a", may, 1, "a"},
      {"ab", may, 1, "a"},
      {"\xc3\xa9", may, 1, "\xc3"},
      {"\x7f", may, 1, "\x7f"},
      {kEscape, may, 0, ""},
      {kEscape, none, 1, kEscape},
      {"\x1bx", may, 1, kEscape},
      {"\x1b\x1b", may, 1, kEscape},
      {"\x1b[A", may, 3, Scan(0x48)},
      {"\x1b[B", may, 3, Scan(0x50)},
      {"\x1b[C", may, 3, Scan(0x4D)},
      {"\x1b[D", may, 3, Scan(0x4B)},
      {"\x1b[H", may, 3, Scan(0x47)},
      {"\x1b[F", may, 3, Scan(0x4F)},
      {"\x1b[Z", may, 3, Scan(0x0F)},
      {"\x1bOA", may, 3, Scan(0x48)},
      {"\x1bOF", may, 3, Scan(0x4F)},
      {"\x1bOP", may, 3, Scan(0x3B)},
      {"\x1bOS", may, 3, Scan(0x3E)},
      {"\x1b[1;5A", may, 6, Scan(0x48)},
      {"\x1b[1;2P", may, 6, Scan(0x3B)},
      {"\x1b[1~", may, 4, Scan(0x47)},
      {"\x1b[2~", may, 4, Scan(0x52)},
      {"\x1b[3~", may, 4, Scan(0x53)},
      {"\x1b[4~", may, 4, Scan(0x4F)},
      {"\x1b[5~", may, 4, Scan(0x49)},
      {"\x1b[6~", may, 4, Scan(0x51)},
      {"\x1b[7~", may, 4, Scan(0x47)},
      {"\x1b[8~", may, 4, Scan(0x4F)},
      {"\x1b[11~", may, 5, Scan(0x3B)},
      {"\x1b[15~", may, 5, Scan(0x3F)},
      {"\x1b[17~", may, 5, Scan(0x40)},
      {"\x1b[21~", may, 5, Scan(0x44)},
      {"\x1b[23~", may, 5, Scan(0x85)},
      {"\x1b[24~", may, 5, Scan(0x86)},
      {"\x1b[3;5~", may, 6, Scan(0x53)},
      {"\x1b[[A", may, 4, Scan(0x3B)},
      {"\x1b[[E", may, 4, Scan(0x3F)},
      {"\x1b[Ax", may, 3, Scan(0x48)},
      // Unknown sequences are dropped whole.
      {"\x1b[99~", may, 5, ""},
      {"\x1b[1234~", may, 7, ""},
      {"\x1b[~", may, 3, ""},
      {"\x1b[?1;2c", may, 7, ""},
      {"\x1b[ q", may, 4, ""},
      {"\x1bO~", may, 3, ""},
      {"\x1b[[Z", may, 4, ""},
      // Incomplete: read on, or drop what came.
      {"\x1b[", may, 0, ""},
      {"\x1b[", none, 2, ""},
      {"\x1b[1;5", may, 0, ""},
      {"\x1b[1;5", none, 5, ""},
      {"\x1bO", none, 2, ""},
      {"\x1b[[", none, 3, ""},
      // Broken off by a byte that cannot belong to it: dropped up to there.
      {"\x1b[1\x1b[A", may, 3, ""},
      {"\x1b[\r", may, 2, ""},
  };
  for (const DecodeCase& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.input));
    const DecodedKey key = DecodeKey(row.input, row.more);
    EXPECT_EQ(key.length, row.length);
    EXPECT_EQ(key.text, row.text);
  }
}

TEST(KeyboardScript, GivesItsBytesThenEndsTheProgram) {
  KeyboardScript("x\x1b");
  EXPECT_FALSE(StandardInputIsConsole());
  EXPECT_EQ(PollKey(), "x");
  EXPECT_EQ(PollKey(), kEscape);
  EXPECT_THROW(PollKey(), ProgramEnded);
}

// The look for a waiting Escape reads scripted keys without waiting, as it
// reads redirected input, and keeps the key it saw for the next poll.
TEST(KeyboardScript, AnEscapeWaitingIsSeenAndStillPolled) {
  KeyboardScript("\x1bq");
  EXPECT_TRUE(EscapeWaiting());
  EXPECT_TRUE(EscapeWaiting());  // the kept key, not the one after it
  EXPECT_EQ(PollKey(), kEscape);
  EXPECT_FALSE(EscapeWaiting());
  EXPECT_EQ(PollKey(), "q");
  EXPECT_FALSE(EscapeWaiting());  // the end of the script is no key
  EXPECT_THROW(PollKey(), ProgramEnded);
}

// A planted read fault shares the entry of the read that does not wait:
// planted before the script or after it, the script still answers it.
TEST(KeyboardScript, AnEscapeIsSeenWhileAReadFaultIsPlanted) {
  PlantFault(FaultPoint::Read, EIO);
  KeyboardScript("\x1b");
  EXPECT_TRUE(EscapeWaiting());
  EXPECT_EQ(PollKey(), kEscape);
  ClearFaults();
  KeyboardScript("\x1b");
  PlantFault(FaultPoint::Read, EIO);
  EXPECT_TRUE(EscapeWaiting());
  ClearFaults();
  EXPECT_EQ(PollKey(), kEscape);
  EXPECT_FALSE(EscapeWaiting());
}

// Polls in a child with the given standard input until the program ends;
// gives what each poll returned and "ended" for the end.
std::vector<std::string> PollUntilEnd(const std::function<void()>& setUpInput) {
  int results[2];
  EXPECT_EQ(pipe(results), 0);
  const pid_t pid = ForkChild([&]() {
    close(results[0]);
    setUpInput();
    KeyboardStart();
    if (StandardInputIsConsole()) return 2;
    try {
      for (int poll = 0; poll < 5; ++poll) SendMessage(results[1], PollKey());
    } catch (const ProgramEnded&) {
      SendMessage(results[1], "ended");
      return 0;
    }
    return 3;
  });
  close(results[1]);
  std::vector<std::string> polls;
  std::string message;
  while (ReceiveMessage(results[0], message)) polls.push_back(message);
  close(results[0]);
  const ChildEnd end = WaitChild(pid);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  return polls;
}

struct RedirectedCase {
  const char* name;
  std::function<void()> setUpInput;
  std::vector<std::string> polls;
};

TEST(KeyboardRedirected, ReadsOneBytePerPollAndEndsAtTheEnd) {
  const std::vector<RedirectedCase> cases = {
      {"a pipe with two bytes",
       [] {
         int input[2];
         if (pipe(input) != 0) _exit(4);
         if (write(input[1], "a\x1b", 2) != 2) _exit(4);
         close(input[1]);
         dup2(input[0], STDIN_FILENO);
         close(input[0]);
       },
       {"a", kEscape, "ended"}},
      {"/dev/null",
       [] {
         const int input = open("/dev/null", O_RDONLY);
         dup2(input, STDIN_FILENO);
         close(input);
       },
       {"ended"}},
      {"closed", [] { close(STDIN_FILENO); }, {"ended"}},
  };
  for (const RedirectedCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PollUntilEnd(row.setUpInput), row.polls);
  }
}

// Runs a child that prints a line, polls once and, on the test's word,
// prints another line and ends: standard output a pipe, standard input a
// pipe (idle until the test gives it a byte, or already holding one) or a
// regular file.
enum class InputState { IdlePipe, PipeWithAByte, RegularFile };

struct HeldCase {
  const char* name;
  InputState input;
  bool writtenBeforeTheRead;  // the first line arrives before the poll's byte
};

TEST(KeyboardRedirected, WritesHeldOutputBeforeAReadThatWaitsAndOnlyThen) {
  const std::vector<HeldCase> cases = {
      {"an idle pipe", InputState::IdlePipe, true},
      {"a pipe that holds the byte", InputState::PipeWithAByte, false},
      {"a regular file", InputState::RegularFile, false},
  };
  for (const HeldCase& row : cases) {
    SCOPED_TRACE(row.name);
    int output[2];
    int input[2];
    int results[2];
    int commands[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(commands), 0);
    if (row.input == InputState::PipeWithAByte) {
      ASSERT_EQ(write(input[1], "k", 1), 1);
    }
    std::string inputName = TemporaryRoot() + "/pruvo-keys-XXXXXX";
    char* const inputPath = inputName.data();
    if (row.input == InputState::RegularFile) {
      const int file = mkstemp(inputPath);
      ASSERT_GE(file, 0);
      ASSERT_EQ(write(file, "k", 1), 1);
      close(file);
    }
    const pid_t pid = ForkChild([&]() {
      dup2(output[1], STDOUT_FILENO);
      if (row.input == InputState::RegularFile) {
        const int file = open(inputPath, O_RDONLY);
        dup2(file, STDIN_FILENO);
        close(file);
      } else {
        dup2(input[0], STDIN_FILENO);
      }
      close(output[0]);
      close(output[1]);
      close(input[0]);
      close(input[1]);
      ConsoleStart();
      KeyboardStart();
      ConsolePrintLine("first");
      SendMessage(results[1], PollKey());
      char go = 0;
      if (read(commands[0], &go, 1) != 1) return 4;
      ConsolePrintLine("second");
      ConsoleFlush();
      return 0;
    });
    close(output[1]);
    close(input[0]);
    close(results[1]);
    close(commands[0]);
    if (row.input == InputState::IdlePipe) {
      std::string arrived;
      pollfd ready{output[0], POLLIN, 0};
      if (poll(&ready, 1, 5000) == 1) {
        char chunk[64];
        const ssize_t count = read(output[0], chunk, sizeof chunk);
        if (count > 0) arrived.assign(chunk, static_cast<std::size_t>(count));
      }
      EXPECT_EQ(arrived, "first\r\n") << "while the poll waits";
      ASSERT_EQ(write(input[1], "k", 1), 1);
    }
    std::string key;
    EXPECT_TRUE(ReceiveMessage(results[0], key));
    EXPECT_EQ(key, "k");
    if (row.input != InputState::IdlePipe) {
      int queued = -1;
      ASSERT_EQ(ioctl(output[0], FIONREAD, &queued), 0);
      EXPECT_EQ(queued, 0) << "the poll did not wait, so the line stays held";
    }
    ASSERT_EQ(write(commands[1], "g", 1), 1);
    const std::string rest = ReadUntilHangup(output[0]);
    EXPECT_EQ(rest, row.writtenBeforeTheRead ? "second\r\n" : "first\r\nsecond\r\n");
    const ChildEnd end = WaitChild(pid);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    for (const int fd : {output[0], input[1], results[0], commands[1]}) close(fd);
    if (row.input == InputState::RegularFile) unlink(inputPath);
  }
}

// Where the keyboard code runs: as the session leader that owns the
// terminal (a program started directly by a terminal emulator), or as a job
// that a shell-like session leader started, in the foreground or in the
// background, or after setsid in a session of its own (the pty is then the
// controlling terminal of the leader's session, not of its own); or in the
// foreground of a leader that, as a shell does, takes the terminal back
// when the job stops and then answers "stopped".
enum class Job { SessionLeader, ShellForeground, ShellBackground, OwnSession, ShellTakingTheTerminalBack };

// The end of a job, passed on by the shell-like leader as its own; the
// status when the leader has it already.
int EndLikeJob(pid_t job, int status = -1) {
  const ChildEnd end = status == -1 ? WaitChild(job) : ChildEndOf(status);
  if (end.exited) return end.code;
  signal(end.signal, SIG_DFL);
  raise(end.signal);
  return 97;
}

// The shell-like leader's wait for a job that it takes the terminal back
// from when the job stops.
int EndLikeJobTakingTheTerminalBack(pid_t job, int results) {
  signal(SIGTTOU, SIG_IGN);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return 95;
    }
    if (!WIFSTOPPED(status)) return EndLikeJob(job, status);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    SendMessage(results, "stopped");
  }
}

// Where the child's standard output goes: the test's own, or the pty too.
enum class ChildOutput { Elsewhere, Terminal };

// A child with the pty as its standard input and controlling terminal that
// runs KeyboardStart, then on "p" polls and answers what came, on "P" polls
// kIdlePolls times and answers how many polls gave a key, on "w" waits for a
// key, on "l" prints the lines "one" and "two" one right after the other, on
// "L" prints "one", pauses over a frame (1/60 s), prints "two" and answers
// whether the console still holds it, on "q" restores the terminal and ends.
constexpr int kIdlePolls = 3000;

struct KeyboardChild {
  Pty pty;
  int commands = -1;
  int results = -1;
  pid_t pid = -1;       // the child the test waits for
  pid_t keyboard = -1;  // the process that runs the keyboard code
  termios before{};
  OpenFileState fileBefore;

  void Start(Job job = Job::SessionLeader, ChildOutput output = ChildOutput::Elsewhere) {
    pty = OpenPty();
    ASSERT_GE(pty.master, 0);
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    fileBefore = OpenFileStateOf(pty.slave);
    int commandPipe[2];
    int resultPipe[2];
    ASSERT_EQ(pipe(commandPipe), 0);
    ASSERT_EQ(pipe(resultPipe), 0);
    pid = ForkChildOnPty(pty, ChildStream::Input, [&]() {
      close(commandPipe[1]);
      close(resultPipe[0]);
      if (job != Job::SessionLeader) {
        const pid_t member = fork();
        if (member != 0) {
          if (job != Job::OwnSession) setpgid(member, member);
          const bool foreground = job == Job::ShellForeground || job == Job::ShellTakingTheTerminalBack;
          if (foreground) tcsetpgrp(STDIN_FILENO, member);
          close(commandPipe[0]);
          if (job == Job::ShellTakingTheTerminalBack)
            return EndLikeJobTakingTheTerminalBack(member, resultPipe[1]);
          close(resultPipe[1]);
          return EndLikeJob(member);
        }
        if (job == Job::OwnSession) {
          setsid();
        } else {
          setpgid(0, 0);
        }
        if (job == Job::ShellForeground || job == Job::ShellTakingTheTerminalBack) {
          for (int attempt = 0; tcgetpgrp(STDIN_FILENO) != getpgrp(); ++attempt) {
            if (attempt == 5000) return 96;
            sched_yield();
          }
        }
      }
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (output == ChildOutput::Terminal) {
        dup2(STDIN_FILENO, STDOUT_FILENO);
        ConsoleStart();
      }
      KeyboardStart();
      SendMessage(resultPipe[1], StandardInputIsConsole() ? "ready" : "not a console");
      SendMessage(resultPipe[1], std::to_string(getpid()));
      char command = 0;
      while (read(commandPipe[0], &command, 1) == 1) {
        if (command == 'p') SendMessage(resultPipe[1], PollKey());
        if (command == 'P') {
          int keys = 0;
          for (int poll = 0; poll < kIdlePolls; ++poll) keys += PollKey().empty() ? 0 : 1;
          SendMessage(resultPipe[1], std::to_string(keys));
        }
        if (command == 'l' || command == 'L') {
          ConsolePrintLine("one");
          if (command == 'L') {
            // Only time shows that a frame has passed since the last write:
            // a frame, and more than a tick of the coarse clock the console
            // reads.
            timespec pause{0, 30000000L};
            nanosleep(&pause, nullptr);
          }
          ConsolePrintLine("two");
          if (command == 'l') SendMessage(resultPipe[1], "printed");
          if (command == 'L')
            SendMessage(resultPipe[1], ConsoleHoldsOutput() ? "printed, held" : "printed, written");
        }
        if (command == 'w') {
          SendMessage(resultPipe[1], "waiting");
          WaitForKey();
          SendMessage(resultPipe[1], "pressed");
        }
        if (command == 'q') {
          KeyboardRestore();
          KeyboardRestore();
          return 0;
        }
      }
      return 3;
    });
    close(commandPipe[0]);
    close(resultPipe[1]);
    commands = commandPipe[1];
    results = resultPipe[0];
    ASSERT_EQ(Receive(), "ready");
    keyboard = std::stoi(Receive());
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ASSERT_TRUE(WaitForQueuedInput(pty.slave, static_cast<int>(keys.size())));
  }

  std::string Receive() {
    std::string message;
    if (!ReceiveMessage(results, message)) return "(no answer)";
    return message;
  }

  std::string Command(char command) {
    if (write(commands, &command, 1) != 1) return "(not sent)";
    return Receive();
  }

  termios Mode() const { return ModeOf(pty.slave); }

  // Asks the child to end, then waits for it (Finish).
  void Quit(ChildEnd& end) {
    const char quit = 'q';
    ASSERT_EQ(write(commands, &quit, 1), 1);
    end = Finish();
  }

  // Waits for the child to end by itself (a signal sent to it may take a
  // moment to arrive) and closes the pipes.
  ChildEnd Finish() {
    const ChildEnd end = WaitChild(pid);
    pid = -1;
    close(commands);
    close(results);
    commands = results = -1;
    return end;
  }

  ~KeyboardChild() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitChild(pid);
    }
    if (commands >= 0) close(commands);
    if (results >= 0) close(results);
    ClosePty(pty);
  }
};

struct TypedCase {
  const char* name;
  std::string typed;
  std::vector<std::string> polls;
};

TEST(KeyboardTerminal, PollsOneKeyPerCallWithoutWaiting) {
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start());
  const termios running = child.Mode();
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(running.c_lflag & ISIG, 0u);
  // A pager beside the program that reads the same terminal keeps its own.
  EXPECT_EQ(running.c_cc[VMIN], child.before.c_cc[VMIN]);
  EXPECT_EQ(running.c_cc[VTIME], child.before.c_cc[VTIME]);

  const std::vector<TypedCase> cases = {
      {"no key waiting", "", {""}},
      {"Escape alone", kEscape, {kEscape, ""}},
      {"up arrow is not Escape", "\x1b[A", {Scan(0x48), ""}},
      {"two keys typed together", "ab", {"a", "b", ""}},
      {"a sequence, then Escape", "\x1b[B\x1b", {Scan(0x50), kEscape, ""}},
      {"F5, then a letter", "\x1b[15~z", {Scan(0x3F), "z", ""}},
      {"an unknown sequence is dropped whole", "\x1b[99~q", {"", "q", ""}},
  };
  for (const TypedCase& row : cases) {
    SCOPED_TRACE(row.name);
    if (!row.typed.empty()) {
      ASSERT_NO_FATAL_FAILURE(child.Type(row.typed));
    }
    for (const std::string& expected : row.polls) EXPECT_EQ(child.Command('p'), expected);
  }

  // Typed ahead and discarded; then the key that ends the wait.
  ASSERT_NO_FATAL_FAILURE(child.Type("x"));
  EXPECT_EQ(child.Command('w'), "waiting");
  ASSERT_TRUE(WaitForQueuedInput(child.pty.slave, 0));
  ASSERT_EQ(write(child.pty.master, "y", 1), 1);
  EXPECT_EQ(child.Receive(), "pressed");
  EXPECT_EQ(child.Command('p'), "");

  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(SameMode(child.Mode(), child.before));
}

struct TypedAheadCase {
  const char* name;
  std::string typed;
  std::vector<std::string> polls;
  std::string left;  // what the terminal still holds after the program
};

TEST(KeyboardTerminal, KeysNotPolledStayInTheTerminal) {
  const std::vector<TypedAheadCase> cases = {
      {"letters", "abcdefgh", {"a", "b", "c"}, "defgh"},
      {"a cursor key, whole", "\x1b[Cxyz", {Scan(0x4D)}, "xyz"},
      {"F5, whole", "\x1b[15~z", {Scan(0x3F)}, "z"},
      {"an unknown sequence, dropped whole", "\x1b[99~qr", {"", "q"}, "r"},
      {"no poll", "pq", {}, "pq"},
  };
  for (const TypedAheadCase& row : cases) {
    SCOPED_TRACE(row.name);
    KeyboardChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start());
    ASSERT_NO_FATAL_FAILURE(child.Type(row.typed));
    for (const std::string& expected : row.polls) EXPECT_EQ(child.Command('p'), expected);
    ChildEnd end;
    ASSERT_NO_FATAL_FAILURE(child.Quit(end));
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(SameMode(child.Mode(), child.before));
    EXPECT_EQ(TakeQueuedInput(child.pty.slave), row.left);
  }
}

struct EndingCase {
  const char* name;
  std::function<void(KeyboardChild&)> end;
  int signal;
};

TEST(KeyboardTerminal, RestoresTheTerminalWhenASignalEndsTheProgram) {
  const std::vector<EndingCase> cases = {
      {"SIGTERM", [](KeyboardChild& child) { kill(child.keyboard, SIGTERM); }, SIGTERM},
      {"SIGHUP", [](KeyboardChild& child) { kill(child.keyboard, SIGHUP); }, SIGHUP},
      {"Ctrl-C typed", [](KeyboardChild& child) { ASSERT_EQ(write(child.pty.master, "\x03", 1), 1); },
       SIGINT},
      {"a crash signal sent by kill", [](KeyboardChild& child) { kill(child.keyboard, SIGILL); }, SIGILL},
      {"abort", [](KeyboardChild& child) { kill(child.keyboard, SIGABRT); }, SIGABRT},
  };
  for (const EndingCase& row : cases) {
    SCOPED_TRACE(row.name);
    KeyboardChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start());
    ASSERT_FALSE(SameMode(child.Mode(), child.before));
    row.end(child);
    const ChildEnd end = child.Finish();
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, row.signal);
    EXPECT_TRUE(SameMode(child.Mode(), child.before));
  }
}

TEST(KeyboardTerminal, NeverWaitsWhenAProgramBesideItSetsVminOne) {
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start());
  // A pager in the same job reads keys from the terminal in a mode of its
  // own: a read with no byte waiting would wait for the next key.
  termios pager = child.Mode();
  cfmakeraw(&pager);
  pager.c_cc[VMIN] = 1;
  pager.c_cc[VTIME] = 0;
  ASSERT_EQ(tcsetattr(child.pty.slave, TCSANOW, &pager), 0);
  const termios pagerMode = child.Mode();
  EXPECT_EQ(child.Command('P'), "0");
  ASSERT_NO_FATAL_FAILURE(child.Type("\x1b"));
  EXPECT_EQ(child.Command('p'), kEscape);
  EXPECT_EQ(child.Command('p'), "");
  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_EQ(end.code, 0);
  // The pager's mode is the pager's to put back.
  EXPECT_TRUE(SameMode(child.Mode(), pagerMode));
}

struct NotOwnedCase {
  const char* name;
  Job job;
};

TEST(KeyboardTerminal, LeavesATerminalItDoesNotOwnAlone) {
  const NotOwnedCase cases[] = {
      {"in the background", Job::ShellBackground},
      {"after setsid", Job::OwnSession},
  };
  for (const NotOwnedCase& row : cases) {
    SCOPED_TRACE(row.name);
    KeyboardChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start(row.job));
    EXPECT_TRUE(SameMode(child.Mode(), child.before));
    EXPECT_EQ(OpenFileStateOf(child.pty.slave), child.fileBefore);
    // A whole line, since the terminal stays canonical.
    ASSERT_NO_FATAL_FAILURE(child.Type("\x1bk\n"));
    // No key, and no read that would stop the job (SIGTTIN) or take the line
    // from the shell that reads it; the fatal report's wait does not wait
    // for a key it cannot have.
    EXPECT_EQ(child.Command('p'), "");
    EXPECT_EQ(child.Command('w'), "waiting");
    EXPECT_EQ(child.Receive(), "pressed");
    EXPECT_TRUE(WaitForQueuedInput(child.pty.slave, 3));
    ChildEnd end;
    ASSERT_NO_FATAL_FAILURE(child.Quit(end));
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(SameMode(child.Mode(), child.before));
    EXPECT_EQ(OpenFileStateOf(child.pty.slave), child.fileBefore);
    EXPECT_EQ(TakeQueuedInput(child.pty.slave), "\x1bk\n");
  }
}

// True once /proc shows the process stopped (state T).
bool WaitUntilStoppedState(pid_t process) {
  const std::string path = "/proc/" + std::to_string(process) + "/stat";
  for (int attempt = 0; attempt < 5000; ++attempt) {
    std::string stat;
    if (FILE* file = fopen(path.c_str(), "r")) {
      char chunk[512];
      const std::size_t count = fread(chunk, 1, sizeof chunk, file);
      fclose(file);
      stat.assign(chunk, count);
    }
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'T') {
      return true;
    }
    timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
  return false;
}

TEST(KeyboardTerminal, GivesTheTerminalBackWhileTheJobIsStopped) {
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(Job::ShellForeground));
  ASSERT_FALSE(SameMode(child.Mode(), child.before));
  // Ctrl-Z, as the terminal sends it to the foreground job.
  ASSERT_EQ(write(child.pty.master, "\x1a", 1), 1);
  ASSERT_TRUE(WaitUntilStoppedState(child.keyboard));
  EXPECT_TRUE(SameMode(child.Mode(), child.before));
  ASSERT_EQ(kill(child.keyboard, SIGCONT), 0);
  // The answer comes after the continued job has switched the mode again.
  ASSERT_NO_FATAL_FAILURE(child.Type("\x1b[C"));
  EXPECT_EQ(child.Command('p'), Scan(0x4D));
  EXPECT_EQ(child.Mode().c_lflag & (ICANON | ECHO), 0u);
  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(SameMode(child.Mode(), child.before));
}

TEST(KeyboardTerminal, GivesTheTerminalBackWhenContinuedInTheBackgroundAfterSigstop) {
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(Job::ShellTakingTheTerminalBack));
  EXPECT_EQ(child.Command('p'), "");
  ASSERT_NE(OpenFileStateOf(child.pty.slave).async, 0);
  ASSERT_FALSE(SameMode(child.Mode(), child.before));
  // SIGSTOP cannot be caught: nothing is put back while the job is stopped.
  ASSERT_EQ(kill(child.keyboard, SIGSTOP), 0);
  EXPECT_EQ(child.Receive(), "stopped");
  ASSERT_EQ(kill(child.keyboard, SIGCONT), 0);
  // The answer comes after the handler of SIGCONT has run, in the
  // background: no key, and no read that would stop the job (SIGTTIN).
  EXPECT_EQ(child.Command('p'), "");
  EXPECT_EQ(OpenFileStateOf(child.pty.slave), child.fileBefore);
  EXPECT_TRUE(SameMode(child.Mode(), child.before));
  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(OpenFileStateOf(child.pty.slave), child.fileBefore);
  EXPECT_TRUE(SameMode(child.Mode(), child.before));
}

// Reads the master until what came holds `needle`; false when it does not
// within five seconds.
bool ReadUntilShown(int master, const std::string& needle, std::string& shown) {
  for (int attempt = 0; attempt < 500 && shown.find(needle) == std::string::npos; ++attempt) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) continue;
    char chunk[4096];
    const ssize_t count = read(master, chunk, sizeof chunk);
    if (count <= 0) break;
    shown.append(chunk, static_cast<std::size_t>(count));
  }
  return shown.find(needle) != std::string::npos;
}

struct IdleCase {
  const char* name;
  std::string typed;
  std::vector<std::string> polls;
};

TEST(KeyboardTerminal, TakesKeysTypedAfterIdlePolls) {
  // A poll told of no input reads nothing: the keys typed after many of
  // them must still be taken, one per poll, at the very next one.
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start());
  const std::vector<IdleCase> cases = {
      {"a letter", "k", {"k", ""}},
      {"Escape typed ahead behind other keys", "ab\x1b", {"a", "b", kEscape, ""}},
      {"a cursor key, then Escape", "\x1b[A\x1b", {Scan(0x48), kEscape, ""}},
      {"F12, then two letters", "\x1b[24~xy", {Scan(0x86), "x", "y", ""}},
  };
  for (const IdleCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(child.Command('P'), "0");
    ASSERT_NO_FATAL_FAILURE(child.Type(row.typed));
    for (const std::string& expected : row.polls) EXPECT_EQ(child.Command('p'), expected);
  }
  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_EQ(end.code, 0);
}

TEST(KeyboardTerminal, TakesAKeyTypedWhileTheJobWasStopped) {
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(Job::ShellForeground));
  EXPECT_EQ(child.Command('p'), "");
  ASSERT_EQ(write(child.pty.master, "\x1a", 1), 1);
  ASSERT_TRUE(WaitUntilStoppedState(child.keyboard));
  // Cooked again while stopped: the key is echoed and waits in the line.
  ASSERT_EQ(write(child.pty.master, "x", 1), 1);
  std::string shown;
  ASSERT_TRUE(ReadUntilShown(child.pty.master, "x", shown));
  ASSERT_EQ(kill(child.keyboard, SIGCONT), 0);
  EXPECT_EQ(child.Command('p'), "x");
  EXPECT_EQ(child.Command('p'), "");
  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_EQ(end.code, 0);
}

struct WayOutCase {
  const char* name;
  std::function<void(KeyboardChild&)> end;
  bool exits;  // true: the child ends normally; false: a signal ends it
};

TEST(KeyboardTerminal, PutsTheOpenFileBackOnEveryWayOut) {
  const std::vector<WayOutCase> cases = {
      {"the normal end", [](KeyboardChild& child) { ASSERT_EQ(write(child.commands, "q", 1), 1); }, true},
      {"SIGTERM", [](KeyboardChild& child) { kill(child.keyboard, SIGTERM); }, false},
      {"Ctrl-C typed", [](KeyboardChild& child) { ASSERT_EQ(write(child.pty.master, "\x03", 1), 1); }, false},
      {"abort", [](KeyboardChild& child) { kill(child.keyboard, SIGABRT); }, false},
      {"stopped, continued, then the normal end",
       [](KeyboardChild& child) {
         ASSERT_EQ(write(child.pty.master, "\x1a", 1), 1);
         ASSERT_TRUE(WaitUntilStoppedState(child.keyboard));
         EXPECT_EQ(OpenFileStateOf(child.pty.slave), child.fileBefore) << "while stopped";
         ASSERT_EQ(kill(child.keyboard, SIGCONT), 0);
         ASSERT_NO_FATAL_FAILURE(child.Type("z"));
         EXPECT_EQ(child.Command('p'), "z");
         ASSERT_EQ(write(child.commands, "q", 1), 1);
       },
       true},
  };
  for (const WayOutCase& row : cases) {
    SCOPED_TRACE(row.name);
    KeyboardChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start(Job::ShellForeground));
    EXPECT_EQ(child.Command('p'), "");
    // The run arms the signal of arriving keys (O_ASYNC, an owner, SIGURG),
    // so there is something to put back.
    EXPECT_NE(OpenFileStateOf(child.pty.slave).async, 0);
    row.end(child);
    const ChildEnd end = child.Finish();
    EXPECT_EQ(end.exited, row.exits) << "signal " << end.signal;
    EXPECT_EQ(OpenFileStateOf(child.pty.slave), child.fileBefore);
  }
}

struct ShownCase {
  const char* name;
  char print;                                 // 'l': "two" right after "one"; 'L': a pause first
  std::function<void(KeyboardChild&)> then;   // what should bring "two" out
  std::function<void(KeyboardChild&)> after;  // lets the child end
};

TEST(KeyboardTerminal, HeldOutputShowsByItsFrameBeforeAWaitWhileStoppedAndOnSignals) {
  const auto quit = [](KeyboardChild& child) { ASSERT_EQ(write(child.commands, "q", 1), 1); };
  const std::vector<ShownCase> cases = {
      {"a line ended a frame after the last write", 'L', [](KeyboardChild&) {}, quit},
      // The child prints nothing more and waits for its next command.
      {"a line ended within a frame, then nothing for a while", 'l', [](KeyboardChild&) {}, quit},
      {"the fatal report's wait for a key", 'l',
       [](KeyboardChild& child) {
         // Typed ahead, so that its discarding shows when the wait begins.
         ASSERT_NO_FATAL_FAILURE(child.Type("x"));
         EXPECT_EQ(child.Command('w'), "waiting");
       },
       [&](KeyboardChild& child) {
         ASSERT_TRUE(WaitForQueuedInput(child.pty.slave, 0));
         ASSERT_EQ(write(child.pty.master, "k", 1), 1);
         EXPECT_EQ(child.Receive(), "pressed");
         quit(child);
       }},
      {"the look for the rest of an escape sequence", 'l',
       [](KeyboardChild& child) {
         ASSERT_NO_FATAL_FAILURE(child.Type(kEscape));
         EXPECT_EQ(child.Command('p'), kEscape);
       },
       quit},
      {"a stop", 'l',
       [](KeyboardChild& child) {
         // Sent, not typed: a typed Ctrl-Z also throws away the output that
         // the master has not read yet.
         ASSERT_EQ(kill(child.keyboard, SIGTSTP), 0);
         ASSERT_TRUE(WaitUntilStoppedState(child.keyboard));
       },
       [&](KeyboardChild& child) {
         ASSERT_EQ(kill(child.keyboard, SIGCONT), 0);
         quit(child);
       }},
      {"an ending signal", 'l', [](KeyboardChild& child) { kill(child.keyboard, SIGTERM); },
       [](KeyboardChild&) {}},
  };
  for (const ShownCase& row : cases) {
    SCOPED_TRACE(row.name);
    KeyboardChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start(Job::ShellForeground, ChildOutput::Terminal));
    // A line ended a frame after the last write goes out with its line end;
    // one ended sooner may wait for the frame's end, or may not, when the
    // child was held up between the two lines for a frame.
    EXPECT_EQ(child.Command(row.print), row.print == 'L' ? "printed, written" : "printed");
    row.then(child);
    // The terminal's output processing turns each LF into CR LF.
    const std::string both = "one\r\r\ntwo\r\r\n";
    std::string shown;
    EXPECT_TRUE(ReadUntilShown(child.pty.master, both, shown));
    EXPECT_EQ(shown, both);
    row.after(child);
    child.Finish();
  }
}

TEST(KeyboardTerminal, StopsWhileItsOutputIsSuspended) {
  // Ctrl-S suspends the terminal's output with a line held; a SIGTSTP sent
  // from elsewhere (Ctrl-Z typed would resume the output first) must still
  // stop the job, and the line shows once the output resumes and the job
  // continues.
  KeyboardChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(Job::ShellForeground, ChildOutput::Terminal));
  EXPECT_EQ(child.Command('l'), "printed");
  ASSERT_EQ(write(child.pty.master, "\x13", 1), 1);
  ASSERT_EQ(kill(child.keyboard, SIGTSTP), 0);
  EXPECT_TRUE(WaitUntilStoppedState(child.keyboard));
  ASSERT_EQ(write(child.pty.master, "\x11", 1), 1);
  ASSERT_EQ(kill(child.keyboard, SIGCONT), 0);
  std::string shown;
  EXPECT_TRUE(ReadUntilShown(child.pty.master, "two", shown)) << "shown: " << shown;
  ChildEnd end;
  ASSERT_NO_FATAL_FAILURE(child.Quit(end));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
}

}  // namespace

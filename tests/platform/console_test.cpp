/*
 * Checks the console's 80-column model and the bytes it sends to each kind of output. The model
 * tests capture the output in memory and compare the text and the cursor column. The others fork a
 * child that prints to a pipe or a pseudo-terminal while the parent reads to the hangup and then
 * collects how the child ended. That order matters, because a child that fills the pipe waits
 * until someone reads. Children return distinct nonzero codes when they found the wrong kind of
 * output or outlived a signal meant to end them.
 */
#include "platform/console/console.h"
#include "platform/console/terminal_render.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/console/ending_signals.h"
#include "tests/support/pty.h"

namespace {

const std::string kCrLf = "\r\n";

// The alphabet's 26 letters do not divide 80, so rows start differently: a second row starts with
// "c" (80 % 26 = 2) and a third with "e". A row that is lost, repeated or cut in the wrong place
// therefore changes the text.
std::string Letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

// The actions run after ConsoleStart, on an empty capture with the cursor in column 1. Column 81
// means that the row is full and its wrap is still held back.
struct ModelCase {
  const char* name;
  std::function<void()> actions;
  std::string expected;
  int column;  // the cursor column afterwards
};

TEST(ConsoleModel, CapturesWhatRedirectedOutputReceives) {
  const std::string t74 = Letters(74);
  const std::string t75 = Letters(75);
  const std::string t170 = Letters(170);
  const std::string t80 = Letters(80);
  const std::string t160 = Letters(160);
  const std::string t161 = Letters(161);
  const std::vector<ModelCase> cases = {
      {"template of 74 after PRUVO= is one line of 80",
       [&] {
         ConsolePrint("PRUVO=");
         // 6 + 74 = 80 just fills the row, so the text stays behind the prompt.
         ConsolePrintLine(t74);
       },
       "PRUVO=" + t74 + kCrLf, 1},
      {"template of 75 starts on the next line",
       [&] {
         ConsolePrint("PRUVO=");
         // 6 + 75 = 81 is one too many, so the line breaks before the text and not inside it.
         ConsolePrintLine(t75);
       },
       "PRUVO=" + kCrLf + t75 + kCrLf, 1},
      {"template longer than 80 continues over several lines",
       [&] {
         ConsolePrint("PRUVO=");
         // The text first moves to a new row, as any text does that does not fit, and is then cut
         // into 80, 80 and 10.
         ConsolePrintLine(t170);
       },
       "PRUVO=" + kCrLf + t170.substr(0, 80) + kCrLf + t170.substr(80, 80) + kCrLf + t170.substr(160) + kCrLf,
       1},
      {"exactly 80 then a line end is one line", [&] { ConsolePrintLine(t80); }, t80 + kCrLf, 1},
      {"exactly 80 holds the wrap back", [&] { ConsolePrint(t80); }, t80, 81},
      {"the held wrap is taken by the next text",
       [&] {
         ConsolePrint(t80);
         // The held wrap goes out first, then "x" lands in column 1 and leaves the cursor in
         // column 2.
         ConsolePrint("x");
       },
       t80 + kCrLf + "x", 2},
      {"exactly 160", [&] { ConsolePrintLine(t160); }, t160.substr(0, 80) + kCrLf + t160.substr(80) + kCrLf,
       1},
      {"beyond 160", [&] { ConsolePrintLine(t161); },
       t161.substr(0, 80) + kCrLf + t161.substr(80, 80) + kCrLf + t161.substr(160) + kCrLf, 1},
      {"a text that fills the rest of the line stays on it",
       [&] {
         ConsolePrint("abc");
         ConsolePrint(Letters(77));
       },
       "abc" + Letters(77), 81},
      {"an empty line", [&] { ConsolePrintLine(""); }, kCrLf, 1},
      {"an empty text changes nothing",
       [&] {
         ConsolePrint("ab");
         ConsolePrint("");
       },
       "ab", 3},
      {"bytes pass unchanged, one column each", [&] { ConsolePrint(std::string("\x1b[2J\0\r\xff", 7)); },
       std::string("\x1b[2J\0\r\xff", 7), 8},
      {"integer 53", [&] { ConsolePrintIntegerLine(53); }, " 53 " + kCrLf, 1},
      {"integer 5", [&] { ConsolePrintIntegerLine(5); }, " 5 " + kCrLf, 1},
      {"integer 255", [&] { ConsolePrintIntegerLine(255); }, " 255 " + kCrLf, 1},
      {"integer -1", [&] { ConsolePrintIntegerLine(-1); }, "-1 " + kCrLf, 1},
      {"integer 0", [&] { ConsolePrintIntegerLine(0); }, " 0 " + kCrLf, 1},
      {"integer -32768", [&] { ConsolePrintIntegerLine(-32768); }, "-32768 " + kCrLf, 1},
      {"an integer that fits the rest of the line",
       [&] {
         ConsolePrint(Letters(76));
         // The number prints with a leading and a trailing blank, four columns in all: 76 + 4 = 80
         // still fits.
         ConsolePrintIntegerLine(53);
       },
       Letters(76) + " 53 " + kCrLf, 1},
      {"an integer moves to the next line whole",
       [&] {
         ConsolePrint(Letters(77));
         // 77 + 4 = 81 does not fit, and a number is moved whole, never split over two rows.
         ConsolePrintIntegerLine(53);
       },
       Letters(77) + kCrLf + " 53 " + kCrLf, 1},
      {"move to column 40 from column 1 writes 39 blanks",
       [&] {
         ConsoleMoveToColumn(40);
         ConsolePrint("X");
       },
       std::string(39, ' ') + "X", 41},
      {"move to the left writes nothing",
       [&] {
         ConsolePrint("abcdef");
         // No bytes go out, but the model's column does go back to 3, so the "Z" leaves it at 4
         // and not at 8.
         ConsoleMoveToColumn(3);
         ConsolePrint("Z");
       },
       "abcdefZ", 4},
      {"move to the same column writes nothing",
       [&] {
         ConsolePrint("ab");
         ConsoleMoveToColumn(3);
       },
       "ab", 3},
      {"move to column 80",
       [&] {
         ConsoleMoveToColumn(80);
         // "Y" lands in column 80 and the held wrap merges with the line end: one CR LF, not two.
         ConsolePrintLine("Y");
       },
       std::string(79, ' ') + "Y" + kCrLf, 1},
      {"reset and clear write nothing and go to column 1",
       [&] {
         ConsolePrint("ab");
         ConsoleResetWindow();
         ConsoleClear();
         // The captured bytes run on as "abc", but the column restarted at 1, so it is 2 now and
         // not 4.
         ConsolePrint("c");
       },
       "abc", 2},
  };
  for (const ModelCase& row : cases) {
    SCOPED_TRACE(row.name);
    ConsoleStart(ConsoleSink::Capture);
    row.actions();
    EXPECT_EQ(ConsoleCaptured(), row.expected);
    EXPECT_EQ(ConsoleColumn(), row.column);
    EXPECT_FALSE(ConsoleIsTerminal());
  }
}

TEST(ConsoleModel, MoveOutsideTheScreenRaisesFiveBeforeWriting) {
  // 0 and 81 are the nearest columns outside the valid 1 to 80.
  for (int column : {0, 81, -1}) {
    SCOPED_TRACE(column);
    ConsoleStart(ConsoleSink::Capture);
    ConsolePrint("ab");
    try {
      ConsoleMoveToColumn(column);
      ADD_FAILURE() << "no error raised";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.number, kErrIllegalFunctionCall);
    }
    // A refused move must leave both the output and the column as they were, so a program that
    // traps the error can go on printing.
    EXPECT_EQ(ConsoleCaptured(), "ab");
    EXPECT_EQ(ConsoleColumn(), 3);
  }
}

TEST(ConsoleModel, StartResetsTheModelAndTheCapture) {
  ConsoleStart(ConsoleSink::Capture);
  ConsolePrint("abc");
  ConsoleStart(ConsoleSink::Capture);
  EXPECT_EQ(ConsoleCaptured(), "");
  EXPECT_EQ(ConsoleColumn(), 1);
}

// Runs `body` in a child whose standard output is the write end of a pipe
// and gives what came through, or, with `closeReader`, whether the child
// still ended normally when nobody reads.
struct PipeRun {
  std::string output;
  ChildEnd end;
};

// Forks a child with the pipe as its standard output, drains the pipe and then collects the
// child's end. Exit code 2 means that the console took the pipe for a terminal.
PipeRun RunWithPipeOutput(const std::function<void()>& body, bool closeReader = false) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  // Closed before the fork, so that neither process holds a read end. With one still open the
  // child's writes would fill the pipe and wait forever instead of failing.
  if (closeReader) close(pipeEnds[0]);
  const pid_t pid = ForkChild([&]() {
    // The pipe has to be in place before ConsoleStart, as the child asks right afterwards whether
    // its output is a terminal.
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[1]);
    if (!closeReader) close(pipeEnds[0]);
    ConsoleStart();
    if (ConsoleIsTerminal()) return 2;
    body();
    ConsoleFlush();
    return 0;
  });
  // The parent's own copy of the write end would keep the pipe open, and the read below would
  // never see its end.
  close(pipeEnds[1]);
  PipeRun run;
  if (!closeReader) {
    // Read before waiting: a child with more output than the pipe holds cannot exit until it is
    // drained.
    run.output = ReadUntilHangup(pipeEnds[0]);
    close(pipeEnds[0]);
  }
  run.end = WaitChild(pid);
  return run;
}

TEST(ConsoleRedirected, WritesTheTranscriptWithoutSequences) {
  const PipeRun run = RunWithPipeOutput([] {
    ConsoleResetWindow();
    ConsoleClear();
    ConsoleMoveToColumn(5);
    // The ESC sequence inside the text is passed on as plain bytes, while the window reset and the
    // clear above add nothing and the column move becomes four blanks.
    ConsolePrintLine("A\x1b[2JB");
    ConsolePrintLine(Letters(85));
  });
  EXPECT_TRUE(run.end.exited);
  EXPECT_EQ(run.end.code, 0);
  EXPECT_EQ(run.output, "    A\x1b[2JB" + kCrLf + Letters(80) + kCrLf + Letters(85).substr(80) + kCrLf);
}

TEST(ConsoleRedirected, LongOutputArrivesWhole) {
  // Several times the buffer, through a pipe that takes only part of a write.
  const std::string line = Letters(79);
  const PipeRun run = RunWithPipeOutput([&] {
    // 4000 lines of 81 bytes, CR LF included, make 324000 bytes.
    for (int i = 0; i < 4000; ++i) ConsolePrintLine(line);
  });
  std::string expected;
  for (int i = 0; i < 4000; ++i) expected += line + kCrLf;
  EXPECT_EQ(run.end.code, 0);
  // Compared as a bool so that a failure reports a size and not the whole text.
  EXPECT_TRUE(run.output == expected) << "got " << run.output.size() << " bytes";
}

TEST(ConsoleRedirected, AReaderThatGoesAwayDoesNotKillTheProgram) {
  const PipeRun run = RunWithPipeOutput(
      [] {
        // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default. The
        // child must instead run through all its lines and return 0.
        for (int i = 0; i < 4000; ++i) ConsolePrintLine(Letters(79));
      },
      /*closeReader=*/true);
  EXPECT_TRUE(run.end.exited) << "killed by signal " << run.end.signal;
  EXPECT_EQ(run.end.code, 0);
}

// Every line carries its own number, so a lost, doubled or swapped line changes the text.
std::string NumberedLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "line " + std::to_string(i) + kCrLf;
  return lines;
}

struct EndingSignalCase {
  const char* name;
  std::function<void()> end;
  int signal;
};

TEST(ConsoleRedirected, AnEndingSignalWritesWhatIsHeld) {
  const std::vector<EndingSignalCase> cases = {
      {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM},
      {"SIGHUP", [] { raise(SIGHUP); }, SIGHUP},
      {"SIGINT", [] { raise(SIGINT); }, SIGINT},
      {"SIGQUIT", [] { raise(SIGQUIT); }, SIGQUIT},
      {"abort", [] { abort(); }, SIGABRT},
      {"a crash signal sent by kill", [] { kill(getpid(), SIGILL); }, SIGILL},
  };
  for (const EndingSignalCase& row : cases) {
    SCOPED_TRACE(row.name);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = ForkChild([&]() {
      dup2(pipeEnds[1], STDOUT_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      // Several of these signals dump core by default; the limit of zero keeps such files from
      // being left behind.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      ConsoleStart();
      EndingSignalsStart();
      for (int i = 0; i < 100; ++i) ConsolePrintLine("line " + std::to_string(i));
      // An unfinished line must come out as well, so the console cannot rely on a line end to
      // release its text.
      ConsolePrint("and a line not ended");
      // The child never calls ConsoleFlush, so whatever is still held at this point can only come
      // out through the handling of the signal.
      row.end();
      return 3;
    });
    close(pipeEnds[1]);
    const std::string output = ReadUntilHangup(pipeEnds[0]);
    close(pipeEnds[0]);
    const ChildEnd end = WaitChild(pid);
    EXPECT_FALSE(end.exited) << "exit code " << end.code;
    // After the text is written the process must still die of the signal itself, so that its
    // parent sees the true cause and not an exit code.
    EXPECT_EQ(end.signal, row.signal);
    EXPECT_EQ(output, NumberedLines(100) + "and a line not ended");
  }
}

// Reads a small /proc file whole; empty when it cannot be read.
std::string ProcFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    char chunk[512];
    // A single read of at most 512 bytes; a longer file is cut, which does no harm here because
    // the callers need only the first fields.
    text.assign(chunk, std::fread(chunk, 1, sizeof chunk, file));
    std::fclose(file);
  }
  return text;
}

// True once the process sleeps in write(2): /proc shows it asleep (state
// S), and in the write where /proc/<pid>/syscall can be read. A child that
// only prints sleeps nowhere else.
bool WaitUntilWriteWaits(pid_t process) {
  const std::string base = "/proc/" + std::to_string(process);
  for (int attempt = 0; attempt < 5000; ++attempt) {
    const std::string stat = ProcFile(base + "/stat");
    // The process name stands in parentheses and may itself hold blanks or a ")", so the last one
    // is taken. The state letter comes two bytes after it, as in "42 (name) S".
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'S') {
      const std::string call = ProcFile(base + "/syscall");
      // The file starts with the number of the system call, and atol stops at the blank behind it.
      // If the file is empty, the sleeping state alone decides.
      if (call.empty() || std::atol(call.c_str()) == SYS_write) return true;
    }
    // One millisecond for each of 5000 attempts gives the child about five seconds before the wait
    // is given up.
    timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
  return false;
}

TEST(ConsoleRedirected, ASignalAtAnyMomentLeavesEveryByteWrittenOnce) {
  // Half the rounds stop reading first, so that the signal finds the console
  // in a write that waits for the pipe to drain.
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = ForkChild([&]() {
      dup2(pipeEnds[1], STDOUT_FILENO);
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      ConsoleStart();
      EndingSignalsStart();
      // The loop has no end of its own, so only the signal can stop the child, and it does so at a
      // point in the output that the parent cannot foresee.
      for (int i = 0;; ++i) ConsolePrintLine("line " + std::to_string(i));
      return 3;
    });
    close(pipeEnds[1]);
    // The amounts run from 20000 in round 0 to 371840 in round 15, so the signal falls at
    // different fill levels of the console's buffer and of the pipe.
    const std::size_t before = 20000 + static_cast<std::size_t>(round) * 23456;
    std::string output;
    char chunk[4096];
    while (output.size() < before) {
      const ssize_t count = read(pipeEnds[0], chunk, sizeof chunk);
      if (count <= 0) break;
      output.append(chunk, static_cast<std::size_t>(count));
    }
    // In the odd rounds nothing is read for a while, so the pipe fills up and the child is stuck
    // in its write before the signal is sent.
    if (round % 2 == 1) {
      ASSERT_TRUE(WaitUntilWriteWaits(pid));
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // Reading has to resume before the wait for the child, which may need room in the pipe to
    // write out the rest of its text.
    output += ReadUntilHangup(pipeEnds[0]);
    close(pipeEnds[0]);
    const ChildEnd end = WaitChild(pid);
    EXPECT_EQ(end.signal, SIGTERM);
    ASSERT_GE(output.size(), before);
    std::string expected;
    // Nobody knows where the signal cut the output, perhaps in the middle of a line. The expected
    // text is therefore built to at least the same length and compared only over the bytes
    // received, which must be an exact prefix.
    for (int i = 0; expected.size() < output.size(); ++i) expected += "line " + std::to_string(i) + kCrLf;
    EXPECT_TRUE(expected.compare(0, output.size(), output) == 0)
        << "not the printed bytes, each once: " << output.size() << " bytes";
  }
}

TEST(ConsoleTerminal, SendsOnlyItsOwnSequences) {
  Pty pty = OpenPty();
  ASSERT_GE(pty.master, 0);
  // Raw on the slave, so the master shows exactly the bytes the console wrote.
  ASSERT_TRUE(MakeSlaveRaw(pty));
  const pid_t pid = ForkChildOnPty(pty, ChildStream::Output, [] {
    ConsoleStart();
    if (!ConsoleIsTerminal()) return 2;
    // On a terminal these three calls become sequences: the reset ESC[r, the clear ESC[2J with
    // ESC[H, and the move to column 5 ESC[5G, where redirected output gets blanks.
    ConsoleResetWindow();
    ConsoleClear();
    ConsoleMoveToColumn(5);
    // Control bytes of the text are shown as glyphs: 01h arrives as U+263A and 7Fh as U+2302, each
    // in three bytes of UTF-8.
    ConsolePrintLine("A\x1b[2JB\x01\x7f");
    ConsolePrintLine(Letters(85));
    ConsoleFlush();
    return 0;
  });
  // The master reports a hangup only when no slave descriptor is left open, so the parent gives up
  // its own. The -1 marks it as closed for ClosePty.
  close(pty.slave);
  pty.slave = -1;
  const std::string output = ReadUntilHangup(pty.master);
  const ChildEnd end = WaitChild(pid);
  ClosePty(pty);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  // The text's ESC arrives as the arrow glyph U+2190; the only ESC bytes are
  // those of the reset, the clear and the column move.
  EXPECT_EQ(output,
            "\x1b[r\x1b[2J\x1b[H\x1b[5G"
            "A\xe2\x86\x90[2JB\xe2\x98\xba\xe2\x8c\x82" +
                kCrLf + Letters(80) + kCrLf + Letters(85).substr(80) + kCrLf);
}

TEST(ConsoleTerminal, LongOutputArrivesWholeAndRenderedAsItsLinesAre) {
  // Many times the held buffer, printed faster than a frame a line, so
  // lines go out together and buffers end in the middle of a rendering.
  const std::vector<std::string> lines = {
      Letters(79),
      "caf\xc3\xa9 \x01\x1b[2J\x7f\xff end",
      "\xe2\x94\x80\xe2\x94\x80 box, then a broken sequence \xe2\x94",
      "short",
      "a lone DEL \x7f",
      "a lone high byte \xa0",
  };
  constexpr int kRounds = 2000;
  Pty pty = OpenPty();
  ASSERT_GE(pty.master, 0);
  ASSERT_TRUE(MakeSlaveRaw(pty));
  const pid_t pid = ForkChildOnPty(pty, ChildStream::Output, [&] {
    ConsoleStart();
    if (!ConsoleIsTerminal()) return 2;
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& line : lines) ConsolePrintLine(line);
    }
    ConsoleFlush();
    return 0;
  });
  close(pty.slave);
  pty.slave = -1;
  const std::string output = ReadUntilHangup(pty.master);
  const ChildEnd end = WaitChild(pid);
  ClosePty(pty);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  std::string once;
  // Each line is rendered by itself here, so the test shows that output sent in pieces equals the
  // rendering of whole lines; it does not check the glyphs themselves. CR LF follows directly
  // because no line is long enough to wrap.
  for (const std::string& line : lines) once += TerminalRendering(line) + kCrLf;
  std::string expected;
  for (int round = 0; round < kRounds; ++round) expected += once;
  EXPECT_TRUE(output == expected) << "got " << output.size() << " bytes of " << expected.size();
}

}  // namespace

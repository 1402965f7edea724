// Child processes on pseudo-terminals, for tests of the terminal paths.
//
// A test forks a child that runs a piece of the platform with a pty (or a
// pipe) as its standard input or output, and talks to it over pipes with
// length-prefixed messages. Waits are bounded, so a child that hangs fails
// the test instead of hanging it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

struct Pty {
  int master = -1;
  int slave = -1;
};

// A fresh pty of 80 by 25 in the line discipline's usual (cooked, echoing)
// mode.
Pty OpenPty();

void ClosePty(Pty& pty);

// Makes the slave raw (no line discipline, no output processing), so that
// the master shows exactly the bytes written to the slave; false when the
// terminal refuses.
bool MakeSlaveRaw(const Pty& pty);

// Forks; the child runs `body` and ends with its result (_exit, so nothing
// of the test process runs in it), or with 99 when it throws.
pid_t ForkChild(const std::function<int()>& body);

enum class ChildStream { Input, Output };

// Forks as fork(2) does (0 in the child); the child runs in a session of
// its own on the slave of a fresh 80 by 25 pty, its controlling terminal
// and its standard input, output and error, and the parent gets the
// master in `master`. -1 when no pty can be had.
pid_t ForkOnNewPty(int& master);

// Forks a child in a session of its own whose controlling terminal is the
// pty's slave, with the slave as its standard input or output.
pid_t ForkChildOnPty(const Pty& pty, ChildStream stream, const std::function<int()>& body);

struct ChildEnd {
  bool exited = false;  // ended by _exit/exit, with `code`
  int code = -1;
  int signal = 0;  // the signal that killed it, if one did
};

// How a child ended, from the status waitpid gave.
ChildEnd ChildEndOf(int status);

// Waits for the child to end; one that does not end within 10 s is killed.
ChildEnd WaitChild(pid_t pid);

// Reads `fd` until end of file or EIO (a pty master whose slave is closed).
std::string ReadUntilHangup(int fd);

// Reads what the master has within `milliseconds`, added to `into`; false
// at hang-up (end of file or EIO once the slave is closed).
bool ReadSome(int master, std::string& into, int milliseconds);

// Drains a pty master and a pipe together until both are closed (EIO on the
// master once the child has gone), or until neither gives anything for 10 s:
// what the master gives is added to `terminalText`, what the pipe gives to
// `pipeText`. A `pipeFd` of -1 drains the master alone.
void DrainTerminalAndPipe(int master, int pipeFd, std::string& terminalText, std::string& pipeText);

// Waits until exactly `count` bytes are queued for reading on the pty slave.
bool WaitForQueuedInput(int slave, int count);

// Everything queued for reading on the pty slave, taken without waiting; the
// slave is left raw (a cooked slave would hold back a line not yet ended).
std::string TakeQueuedInput(int slave);

// Length-prefixed messages over a pipe.
void SendMessage(int fd, const std::string& message);
bool ReceiveMessage(int fd, std::string& message);

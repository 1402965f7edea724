/*
 * Starts the binary with a pipe for its input and a file for its output, and watches it through
 * /proc. A test starts a run, waits until it asks for input, writes to the pipe, and finishes it.
 * The LiveRun carries the process id, the pipe's write end and the output path between those
 * steps.
 */
#include "tests/support/live_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::string ProcText(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

LiveRun StartLiveRun(const BinaryOptions& options, const std::string& outputPath) {
  LiveRun run;
  run.outputPath = outputPath;
  int input[2];
  // The run returned here still has pid -1 and input -1, so FinishLiveRun neither closes nor
  // waits.
  if (pipe(input) != 0) return run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PRUVO_BINARY));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  run.pid = fork();
  if (run.pid == 0) {
    dup2(input[0], 0);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    close(input[0]);
    // While the child held this write end, its own input could not reach end of file.
    close(input[1]);
    PrepareBinaryChild(options);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  run.input = input[1];
  return run;
}

bool WaitsOnStandardInput(pid_t pid) {
  // The line starts with the call number and its first argument in hex, here descriptor 0.
  const std::string reading = std::to_string(SYS_read) + " 0x0 ";
  const std::string call = ProcText(pid, "syscall");
  if (call.rfind(reading, 0) == 0) return true;
  if (!call.empty()) return false;
  const std::string stat = ProcText(pid, "stat");
  // The name in parentheses may itself hold a ')', so the last one counts: in "12 (a) b) S 1" the
  // state S is two characters after it.
  const std::size_t nameEnd = stat.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'S';
}

bool WaitUntilWaitingOnStandardInput(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!WaitsOnStandardInput(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

LiveEnd FinishLiveRun(LiveRun& run) {
  LiveEnd end;
  if (run.input >= 0) {
    close(run.input);
    run.input = -1;
  }
  // The file is read only after the process has ended, so its last writes are in it.
  if (run.pid > 0) waitpid(run.pid, &end.status, 0);
  std::ostringstream output;
  output << std::ifstream(run.outputPath, std::ios::binary).rdbuf();
  end.output = output.str();
  return end;
}

int ThreadsOf(pid_t pid) {
  int threads = 0;
  if (DIR* listing = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (const dirent* entry = readdir(listing)) threads += entry->d_name[0] != '.';
    closedir(listing);
  }
  return threads;
}

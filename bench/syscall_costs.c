/* What single system calls cost on this machine, in a tight loop on warm
 * caches: the calls a scan makes per file. Built and run by
 * bench/profile.sh; the figures explain where a scan's time goes.
 *
 *   syscall_costs DIRECTORY   (a directory of the benchmark's files)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return at.tv_sec + at.tv_nsec / 1e9;
}

/* The first regular file of the directory, by name. */
static int FirstFile(int directory, char* name, size_t size) {
  DIR* listing = fdopendir(dup(directory));
  if (listing == NULL) return -1;
  struct dirent* entry;
  int found = -1;
  while ((entry = readdir(listing)) != NULL) {
    if (entry->d_type == DT_REG) {
      snprintf(name, size, "%s", entry->d_name);
      found = 0;
      break;
    }
  }
  closedir(listing);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: syscall_costs DIRECTORY\n");
    return 2;
  }
  const int directory = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char name[256];
  if (directory < 0 || FirstFile(directory, name, sizeof name) != 0) {
    fprintf(stderr, "syscall_costs: no regular file in %s\n", argv[1]);
    return 2;
  }
  enum { kRounds = 200000, kBatch = 32 };
  struct stat info;
  double start = Now();
  for (int i = 0; i < kRounds; ++i) getppid();
  printf("getppid (no work)             %6.3f us\n", (Now() - start) / kRounds * 1e6);
  start = Now();
  for (int i = 0; i < kRounds; ++i) fstat(directory, &info);
  printf("fstat of a descriptor         %6.3f us\n", (Now() - start) / kRounds * 1e6);
  start = Now();
  for (int i = 0; i < kRounds; ++i) fstatat(directory, name, &info, 0);
  printf("fstatat of a name             %6.3f us\n", (Now() - start) / kRounds * 1e6);
  int fds[kBatch];
  start = Now();
  for (int round = 0; round < kRounds / kBatch; ++round) {
    for (int i = 0; i < kBatch; ++i) fds[i] = openat(directory, name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    for (int i = 0; i < kBatch; ++i) close(fds[i]);
  }
  const double closeEach = (Now() - start) / (kRounds / kBatch * kBatch) * 1e6;
  start = Now();
  for (int round = 0; round < kRounds / kBatch; ++round) {
    for (int i = 0; i < kBatch; ++i) fds[i] = openat(directory, name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    syscall(SYS_close_range, fds[0], fds[kBatch - 1], 0);
  }
  const double closeRange = (Now() - start) / (kRounds / kBatch * kBatch) * 1e6;
  printf("openat + close                %6.3f us\n", closeEach);
  printf("openat + 1/%d of close_range  %6.3f us\n", kBatch, closeRange);
  return 0;
}

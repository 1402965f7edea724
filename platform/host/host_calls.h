// The system calls that the platform makes where a test plants a fault or
// stands in for a standard stream: one table, whose entries are the host's
// own functions.
//
// The code that calls through the table never asks whether it runs under a
// test. Nothing in the program changes an entry; only the testing library
// (platform/host/host_calls_testing.h), which the program does not link,
// puts others in their place.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <sys/uio.h>

struct HostCalls {
  int (*openat)(int directoryFd, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*writev)(int fd, const iovec* parts, int count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*preadv2)(int fd, const iovec* parts, int count, off_t offset, int flags);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  // renameat2(2), called by its number where the C library lacks it.
  int (*renameat2)(int fromDirectoryFd, const char* fromName, int toDirectoryFd, const char* toName,
                   unsigned int flags);
  dirent* (*readdir)(DIR* stream);
  int (*isatty)(int fd);
};

// The entries in use.
extern HostCalls HostCallTable;

// The host's own entries, which the table starts with.
extern const HostCalls HostOwnCalls;

/* The floor of the scan's cost: the system-level work of a plain scan and
 * nothing else, written as directly as C allows.
 *
 *   floor [--safe] [--update [--noatime]] [--move DSTDIR] SRCDIR
 *
 * Lists SRCDIR once (readdir, one stat of each entry, regular files whose
 * name ends in .gif in either case, no dot files), sorts the names, and then
 * for each file: reads one byte of standard input (end of input ends the
 * program, byte 27 stops the scan), opens the file for reading and writing
 * (for reading only when that is refused), reads its 11 header bytes,
 * closes it, and formats the report line of the default template into
 * buffered standard output. One more byte is read after the last file, as
 * the scan's loop test does.
 *
 * --update  writes the bytes read back (pwrite) and sets the stamp to now
 *           (futimens) before the close.
 * --noatime with --update, opens the file with O_NOATIME, so that the read
 *           leaves the access time to the stamp, which sets it anyway.
 * --move    renames every file into DSTDIR under its own name, never
 *           replacing a file (renameat2 with RENAME_NOREPLACE).
 * --safe    adds the calls that the safety of --update and --move needs,
 *           and nothing else. The open neither follows a link nor waits,
 *           and is for reading only without --update. --update: the
 *           descriptor is confirmed a regular file (fstat) before anything
 *           else is done to it, and the file is locked (an open file
 *           description lock and a flock) before the read. --move: DSTDIR
 *           is locked (flock) around the check of its state (fstat), the
 *           rename, the look at the moved file at its new name (fstatat,
 *           no link followed) and the second check of DSTDIR's state, then
 *           unlocked.
 *
 * Files are reached relative to directory descriptors, one path part per
 * call, as a program that keeps its directories open does. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
#endif

enum { kHeaderSize = 11, kOutputBufferSize = 1 << 16 };

struct Names {
  char* arena; /* every name, each ended by its NUL */
  size_t arenaSize, arenaCapacity;
  char** list;
  size_t count, capacity;
};

static void Fail(const char* what) {
  perror(what);
  exit(2);
}

static void* Grow(void* block, size_t size) {
  void* grown = realloc(block, size);
  if (grown == NULL) Fail("realloc");
  return grown;
}

static int EndsInGif(const char* name, size_t length) {
  return length > 4 && name[length - 4] == '.' && (name[length - 3] | 0x20) == 'g' &&
         (name[length - 2] | 0x20) == 'i' && (name[length - 1] | 0x20) == 'f';
}

/* The calls that make a write-back safe, between the open and the read:
 * the object check and both locks. 0 when the file may be read and
 * written. */
static int ConfirmAndLock(int file) {
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(file, F_OFD_SETLK, &lock) != 0) return -1;
  return flock(file, LOCK_EX | LOCK_NB);
}

/* A move with the calls that make it safe: the destination locked around
 * its check before and after, and the moved file looked at where it went. */
static int SafeMove(int directory, const char* name, int target) {
  struct stat status;
  if (flock(target, LOCK_EX) != 0) return -1;
  int result = fstat(target, &status);
  if (result == 0) result = (int)syscall(SYS_renameat2, directory, name, target, name, RENAME_NOREPLACE);
  if (result == 0 && (fstatat(target, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)))
    result = -1;
  if (result == 0) result = fstat(target, &status);
  flock(target, LOCK_UN);
  return result;
}

static int CompareNames(const void* left, const void* right) {
  return strcmp(*(char* const*)left, *(char* const*)right);
}

/* Names are kept as offsets while the arena grows, then turned into
 * pointers for the sort. */
static void ListDirectory(int directory, struct Names* names) {
  int listing = dup(directory);
  if (listing < 0) Fail("dup");
  DIR* stream = fdopendir(listing);
  if (stream == NULL) Fail("fdopendir");
  size_t* offsets = NULL;
  struct dirent* entry;
  while ((entry = readdir(stream)) != NULL) {
    const char* name = entry->d_name;
    size_t length = strlen(name);
    if (name[0] == '.' || !EndsInGif(name, length)) continue;
    struct stat status;
    if (fstatat(directory, name, &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
    if (names->arenaSize + length + 1 > names->arenaCapacity) {
      names->arenaCapacity = names->arenaCapacity * 2 + length + 4096;
      names->arena = Grow(names->arena, names->arenaCapacity);
    }
    if (names->count == names->capacity) {
      names->capacity = names->capacity * 2 + 1024;
      offsets = Grow(offsets, names->capacity * sizeof *offsets);
    }
    memcpy(names->arena + names->arenaSize, name, length + 1);
    offsets[names->count++] = names->arenaSize;
    names->arenaSize += length + 1;
  }
  closedir(stream);
  names->list = Grow(NULL, (names->count + 1) * sizeof *names->list);
  for (size_t index = 0; index < names->count; ++index) names->list[index] = names->arena + offsets[index];
  free(offsets);
  qsort(names->list, names->count, sizeof *names->list, CompareNames);
}

/* One byte of standard input, as the scan's loop test takes it: 0 at the end
 * of input, 1 for Escape, 2 for any other byte. */
static int TakeInputByte(void) {
  unsigned char byte;
  for (;;) {
    ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) return byte == 27 ? 1 : 2;
    if (count < 0 && errno == EINTR) continue;
    return 0;
  }
}

static char* PutText(char* out, const char* text) {
  size_t length = strlen(text);
  memcpy(out, text, length);
  return out + length;
}

static char* PutNumber(char* out, unsigned value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

/* The 13-column name field (the name upper-cased, cut at 12) and the
 * default template filled in, ended by CR LF. */
static size_t FormatLine(char* out, const char* name, const unsigned char* header, unsigned colours,
                         const char* mode) {
  char* start = out;
  int column = 0;
  for (; name[column] != '\0' && column < 12; ++column) {
    char c = name[column];
    *out++ = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
  }
  for (; column < 13; ++column) *out++ = ' ';
  memcpy(out, header, 6);
  out += 6;
  *out++ = ' ';
  out = PutNumber(out, header[6] | header[7] << 8);
  *out++ = 'x';
  out = PutNumber(out, header[8] | header[9] << 8);
  out = PutText(out, " in ");
  out = PutNumber(out, colours);
  out = PutText(out, " colours, best with ");
  out = PutText(out, mode);
  *out++ = '\r';
  *out++ = '\n';
  return (size_t)(out - start);
}

static const char* ModeOf(unsigned colours, unsigned height) {
  if (colours <= 16) {
    if (height == 350 || height == 200) return "EGA";
    if (height == 480) return "VGA";
    return "SVGA";
  }
  return height == 200 ? "MCGA" : "SVGA";
}

int main(int argc, char** argv) {
  int update = 0;
  int safe = 0;
  int noAtime = 0;
  const char* moveTo = NULL;
  const char* source = NULL;
  for (int index = 1; index < argc; ++index) {
    if (strcmp(argv[index], "--safe") == 0) {
      safe = 1;
    } else if (strcmp(argv[index], "--update") == 0) {
      update = 1;
    } else if (strcmp(argv[index], "--noatime") == 0) {
      noAtime = 1;
    } else if (strcmp(argv[index], "--move") == 0 && index + 1 < argc) {
      moveTo = argv[++index];
    } else if (source == NULL && argv[index][0] != '-') {
      source = argv[index];
    } else {
      fprintf(stderr, "usage: floor [--safe] [--update [--noatime]] [--move DSTDIR] SRCDIR\n");
      return 2;
    }
  }
  if (source == NULL) {
    fprintf(stderr, "usage: floor [--safe] [--update [--noatime]] [--move DSTDIR] SRCDIR\n");
    return 2;
  }

  static char outputBuffer[kOutputBufferSize];
  setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

  int directory = open(source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) Fail(source);
  int target = -1;
  if (moveTo != NULL) {
    target = open(moveTo, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target < 0) Fail(moveTo);
  }

  struct Names names = {0};
  ListDirectory(directory, &names);

  unsigned char header[kHeaderSize] = {0};
  char line[256];
  /* As the scan's loop test: the input byte is taken even when no file is
   * left. */
  for (size_t index = 0;; ++index) {
    int found = index < names.count;
    if (TakeInputByte() != 2 || !found) break;
    const char* name = names.list[index];
    const int openFlags = O_CLOEXEC | (safe ? O_NOFOLLOW | O_NONBLOCK | O_NOCTTY : 0);
    /* Safely, a pass that does not write opens nothing for writing. */
    int file = openat(directory, name,
                      (safe && !update ? O_RDONLY : O_RDWR | (update && noAtime ? O_NOATIME : 0)) | openFlags);
    if (file < 0 && errno == EACCES) file = openat(directory, name, O_RDONLY | openFlags);
    if (file < 0) {
      perror(name);
      continue;
    }
    if (safe && update && ConfirmAndLock(file) != 0) {
      perror(name);
      close(file);
      continue;
    }
    ssize_t count = pread(file, header, kHeaderSize, 0);
    if (count < 0) count = 0;
    if (count < kHeaderSize) memset(header + count, 0, (size_t)(kHeaderSize - count));
    if (update) {
      if (pwrite(file, header, (size_t)count, 0) != count) perror(name);
      if (futimens(file, NULL) != 0) perror(name);
    }
    if (close(file) != 0) perror(name);
    unsigned colours = 1u << ((header[10] & 7) + 1);
    unsigned height = header[8] | header[9] << 8;
    const char* mode = ModeOf(colours, height);
    if (target >= 0 && (safe ? SafeMove(directory, name, target)
                             : syscall(SYS_renameat2, directory, name, target, name, RENAME_NOREPLACE)) != 0) {
      printf("Unable to move %s\r\n", name);
    }
    fwrite(line, 1, FormatLine(line, name, header, colours, mode), stdout);
  }
  fflush(stdout);
  free(names.list);
  free(names.arena);
  return 0;
}

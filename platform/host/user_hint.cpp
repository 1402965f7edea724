/*
 * Points stack-held iovecs at the pieces' own bytes and hands them to WriteAll.
 */
#include "platform/host/user_hint.h"

#include <sys/uio.h>
#include <unistd.h>

#include "platform/base/system_calls.h"

void HintOnStandardError(std::span<const std::string_view> pieces) {
  // Pieces past the fifteenth are dropped; the extra slot keeps room for the line end.
  constexpr std::size_t kMostPieces = 15;
  iovec parts[kMostPieces + 1];
  std::size_t count = 0;
  for (const std::string_view piece : pieces) {
    if (count == kMostPieces) break;
    parts[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
  }
  static char lineEnd[] = "\n";
  parts[count++] = iovec{lineEnd, 1};
  WriteAll(STDERR_FILENO, std::span<iovec>(parts, count));
}

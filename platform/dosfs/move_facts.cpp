/*
 * Holds one fact about the latest failed rename, overwritten by each new one.
 */
#include "platform/dosfs/move_facts.h"

#include <utility>

namespace {

MoveFacts lastTrouble;

}  // namespace

// The old path strings stay; only `trouble` says whether they count.
void ForgetMoveTrouble() { lastTrouble.trouble = MoveTrouble::None; }

void NoteMoveTrouble(MoveTrouble trouble, std::string_view first, std::string_view second) {
  try {
    // Built aside, since copying a path can throw halfway.
    MoveFacts facts;
    facts.trouble = trouble;
    if (trouble == MoveTrouble::OtherFileSystem) {
      facts.fromDirectory = first;
      facts.toDirectory = second;
    } else {
      facts.inTheWay = first;
    }
    lastTrouble = std::move(facts);
  } catch (...) {
    lastTrouble.trouble = MoveTrouble::None;
  }
}

const MoveFacts& LastMoveTrouble() { return lastTrouble; }

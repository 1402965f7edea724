// GetParam: the text that follows a key in a command tail.
#pragma once

#include "platform/base/bytes.h"

// The text after the first occurrence of `key` in `source`, up to the next
// `delimiter` or the end of `source`; an empty key is found at position 1 of
// a non-empty source. The three texts are left unchanged.
//
// GetParam runs as resume units of PRUVO1B: a step that fails (error 5 when
// the key does not occur or holds the delimiter) is reported by the trap and
// GetParam goes on with its next step, then hands back its result as far as
// it was set (empty when its cut did not happen). A failure of the hand-back
// itself has no unit after it and ends the program with the fatal report.
Bytes GetParam(const Bytes& source, const Bytes& key, const Bytes& delimiter);

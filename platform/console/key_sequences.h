// The keys a terminal sends, in the PC keyboard's terms.
//
// A terminal sends cursor, function and editing keys as escape sequences
// (CSI: ESC [ ... final byte; SS3: ESC O final byte; the Linux console's
// ESC [ [ A to E for F1 to F5). DecodeKey turns the first key of the bytes
// read so far into the text the PC keyboard service would give for it.
#pragma once

#include <cstddef>

#include "platform/base/bytes.h"

// Whether more bytes of the same keystroke may still be on their way.
enum class MoreInput { MayFollow, None };

struct DecodedKey {
  std::size_t length;  // bytes the key takes from the input; 0: incomplete
  Bytes text;          // what the poll gives for it; empty for a dropped key
};

// Decodes the first key of the non-empty `input`:
// - a byte other than ESC gives itself;
// - ESC alone, or ESC followed by anything but "[" and "O", gives ESC (27);
// - a known sequence gives 0 and the key's PC scan code (up 48h, down 50h,
//   left 4Bh, right 4Dh, home 47h, end 4Fh, page up 49h, page down 51h,
//   insert 52h, delete 53h, F1 to F10 3Bh to 44h, F11 85h, F12 86h,
//   shift-tab 0Fh); modifiers in its parameters are ignored;
// - an unknown sequence is taken whole and gives empty text, as does a
//   sequence broken off by a byte that cannot belong to it (taken up to that
//   byte) or one that ends with the input under MoreInput::None.
// Under MoreInput::MayFollow a lone ESC, and a sequence that the input ends
// in the middle of, give length 0: the caller reads on and decodes again.
DecodedKey DecodeKey(const Bytes& input, MoreInput more);

// The number a file name begins with, as ListNumbers stores it.
//
// The text is read from its first character the way the BASIC numeric
// conversion (VAL) reads it, and the value is then brought to the nearest
// 16-bit integer:
// - Decimal: an optional sign (+ or -), digits, optionally a decimal point and
//   digits, optionally an exponent: E or D (either case), an optional sign
//   and digits, scaling by that power of ten. An exponent letter without
//   digits scales by nothing ("1E" gives 1); 1E3.GIF gives 1000.
// - Radix prefixes, only at the very start: &H (or &h) and hexadecimal
//   digits, &O (or &o) and octal digits, or & directly followed by octal
//   digits. The value is the 16-bit word those digits make: above 7FFFh it
//   reads as negative two's complement (&HFFFF gives -1); a value above
//   FFFFh raises 6. A prefix without digits gives 0.
// - The reading stops at the first character that cannot continue the
//   number: a type character (% & ! #), a second decimal point, a blank
//   (DOS names hold none) or anything else.
// - A text that does not begin with a number ("PIC1.GIF", "-", ".") gives 0.
// - The decimal value is rounded exactly, half to even: 2.5 gives 2, 3.5
//   gives 4, -2.5 gives -2, 2.50000001 gives 3. A rounded value outside
//   -32768 to 32767 raises 6 (overflow), however large the text's value.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"

// The leading number of `text`, read as above. Raises 6 when it does not fit.
std::int16_t LeadingNumber(const Bytes& text);

// Hints for the person at the Linux side, on standard error.
//
// Standard output is the DOS console's transcript and nothing else; a hint
// never appears there and the DOS side never reads it. A hint is one line
// that names what failed and what follows.
#pragma once

#include <span>
#include <string_view>

// Writes `pieces` one after the other and a line end to standard error, in
// one call unless standard error takes less (WriteAll goes on then), and
// without making a text first, so that it works when memory has run out. A
// failed write is ignored: nothing depends on a hint.
void HintOnStandardError(std::span<const std::string_view> pieces);

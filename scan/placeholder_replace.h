// The replacement step of the placeholder passes.
//
// Apart from the passes' other steps (a search or a test each, run many
// times a file), whose unit then needs no room for the replacement's work.
#pragma once

#include <string_view>

inline constexpr int kPlaceholderPassCount = 5;

// Replaces the placeholder of pass `pass` (0 to 4: $V, $X, $Y, $C, $M) that
// the pass found last (FileInHand.placeholderAt, nothing when that is 0) by the
// pass's text: the Signature, the width, the height, the colours or the mode
// name, through ReplaceInLineEdit (scan/placeholder_line.h): when the store
// has no room for the new line, error 14 is raised and the line stays as it
// was. A Signature holding "$" is passed over by the search that follows.
void ReplacePlaceholder(int pass);

// The text that pass `pass` puts in, in `digits` when it is a number.
std::string_view PlaceholderText(int pass, char (&digits)[10]);

// The replacement step of the placeholder passes.
//
// Apart from the passes' other steps (a search or a test each, run many
// times a file), whose unit then needs no room for the replacement's work.
#pragma once

inline constexpr int kPlaceholderPassCount = 5;

// Replaces the placeholder of pass `pass` (0 to 4: $V, $X, $Y, $C, $M) that
// starts at Pass.placeholderAt in ReportLine by the pass's text: the
// Signature, the width, the height, the colours or the mode name. The line
// is rebuilt in place; it needs room in the store first, and when there is
// none error 14 is raised and the line stays as it was. A Signature holding
// "$" sets Pass.searchFrom past the text just inserted.
void ReplacePlaceholder(int pass);

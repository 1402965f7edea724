// The five placeholder passes over the report line: "$V", "$X", "$Y", "$C"
// and "$M", in that order, each replaced by its text (the Signature, the
// width, the height, the colours, the mode name).
//
// The rule of a pass: find the first occurrence of its placeholder in the
// line, replace it, search again from the start of the new line, and end when
// the placeholder no longer occurs. Each pass sees the line as the earlier
// ones left it. The passes run in time linear in the lines they make, however
// many placeholders the line holds.
//
// Where that rule would never end (only the "$V" pass can, for the
// Signatures and lines that SignaturePassIsEndless names), the "$V" pass
// searches on after each Signature it has inserted instead.
#pragma once

#include <string_view>

#include "scan/units.h"

// Starts the passes over ReportLine.
void StartPlaceholderPasses();

// Runs the passes on from where they stand until the last one ends;
// ReportLine then holds the line they made. A replacement first asks the
// store for the room of the line it makes: when there is none, error 14 is
// raised with `running` set to that pass's replacement unit, and the passes
// stand as they stood before it, so that running them on tries the same
// replacement again. `running` follows each replacement made.
void RunPlaceholderPasses(Unit& running);

// True when the "$V" pass over `line` would never end by the rule with this
// six-byte `signature`.
bool SignaturePassIsEndless(std::string_view line, std::string_view signature);

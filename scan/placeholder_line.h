// The report line under one placeholder pass: the search and the
// replacement on LineEdit (scan/program_state.h), in time linear in the
// line's length however many placeholders it holds.
//
// A pass finds the first placeholder, replaces it and searches again, until
// none is left. A replacement that is searched again afterwards holds no
// "$" (digits, mode names, a Signature without one), so a new placeholder
// can only form where it meets the byte before it: the search goes on from
// there instead of the line's start, with the same result. A pass that
// finds nothing copies nothing; one that replaces copies the line once.
#pragma once

#include <string_view>

// What the search does with a text just inserted.
enum class InsertedText {
  SearchedAgain,  // looked at like the rest of the line (no "$" in it)
  PassedOver,     // the search goes on after it (a Signature holding "$")
};

// Starts a pass over ReportLine, at its first byte.
void StartLineEdit();

// The position (from 1, in the line as it now stands) of the next
// occurrence of the two-byte `placeholder` from where the pass stands on;
// 0 when there is none. The pass then stands at the occurrence.
int FindInLineEdit(std::string_view placeholder);

// Replaces the two bytes of the occurrence that FindInLineEdit found last
// by `replacement`. Asks the text store for the new line's room first:
// when there is none, error 14 is raised and the line stays as it was, the
// pass standing at the same occurrence. Nothing else here can fail.
void ReplaceInLineEdit(std::string_view replacement, InsertedText inserted);

// Ends the pass: ReportLine becomes the line the pass made (no room is
// asked for: the replacements reserved it).
void FinishLineEdit();

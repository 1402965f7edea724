// Hints about the command line, given once the start-up has taken the
// spec and the destinations from it: arguments that the program ignores
// (as a wildcard that the shell expanded gives), Linux paths where DOS
// paths belong (with their DOS form; a ~ that no shell expanded; a
// directory, whose files a wildcard finds), a blank that split a quoted
// spec, an option in the place of the spec, and destinations that rename
// files because they lack their trailing backslash, or that are empty
// because a blank follows the key; a name typed in full that the
// upper-casing leads to its case twin. A hint that offers a command gives
// the user's whole command with every mend the hints make, quoted for
// pasting (scan/shell_words.h).
#pragma once

// Gives the hints for CommandTail() and the settings taken from it. Never
// raises.
void CommandLineHints();

// True when the spec itself got a hint (a Linux path, a blank in it, an
// option in its place): the search's own failure then needs no hint of its
// own.
bool SpecHinted();

// Commands that a hint offers, written so that a shell reads each word as
// it stands when the command is pasted.
#pragma once

#include <string>
#include <vector>

// `word` in single quotes; a quote inside it as '\''.
std::string ShellQuoted(const std::string& word);

// The program's name, then each of `words` quoted: "pruvo '*.GIF' '/S:SVGA\'".
std::string PruvoCommand(const std::vector<std::string>& words);

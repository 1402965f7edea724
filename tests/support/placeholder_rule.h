// A plain reading of the report line's placeholder rule, for checking the
// program's passes against: find the first occurrence, replace it, search
// again from the start; where that never ends, search on after each text
// inserted. Needs only the standard library, so fuzz targets link it too.
#pragma once

#include <cstddef>
#include <string>

// One pass by the rule as written, stopped after `cap` replacements: false
// when the placeholder is then still in the line.
bool WrittenPass(std::string& line, const std::string& placeholder, const std::string& text, std::size_t cap);

// One pass that searches on after each text inserted (it always ends).
void PassSearchingOn(std::string& line, const std::string& placeholder, const std::string& text);

// More replacements than any pass over `line` that ends takes, but for the
// Signature V$$$$$ (which takes a number exponential in the V's that follow
// the placeholder).
std::size_t ReplacementCap(const std::string& line);

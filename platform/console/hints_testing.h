// For tests only: the hints of a program run inside the test process.
#pragma once

#include <string>

// Starts the hints (HintsStart) with standard error kept in a text that
// HintsCaptured returns: not a terminal, so each hint is written as it
// comes.
void HintsCapture();
const std::string& HintsCaptured();

// From now on what the hints write is dropped.
void HintsStop();

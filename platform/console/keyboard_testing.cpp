#include "platform/console/keyboard_testing.h"

#include "platform/console/standard_streams_testing.h"

void KeyboardScript(const Bytes& input) { StandInForInput(input); }

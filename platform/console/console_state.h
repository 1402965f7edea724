// The console's model of the screen, kept by platform/console/console.cpp.
// Only the console and its testing library (console_testing.h) include this.
#pragma once

struct ConsoleState {
  bool terminal = false;
  int column = 1;  // 1 to 81
};

extern ConsoleState ConsoleModel;

// What the DOS view keeps of its transfer area (function 1Ah), shared by
// platform/int21/dos_view.cpp and its testing library (dos_view_testing.h)
// only: false until a transfer area is set or the default one is taken.
#pragma once

extern bool DosTransferAreaSet;

// Pictures for the fault tests: one of each display mode, each file's bytes
// its own, and the options that name a destination for every mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PictureMode { Ega, Vga, Mcga, Svga };

// The four modes, and the directory names the tests give their destinations.
inline constexpr PictureMode kPictureModes[] = {PictureMode::Ega, PictureMode::Vga, PictureMode::Mcga,
                                                PictureMode::Svga};
const char* ModeDirectory(PictureMode mode);  // "EGA", "VGA", "MCGA", "SVGA"

// A small GIF-like file that the scan classifies as `mode`; `serial` is
// written into its tail so that no two files of a test have the same bytes.
std::string PictureBytes(PictureMode mode, std::uint32_t serial);

// The mode of picture number `serial` in a mixed set: the four in turn.
PictureMode MixedMode(std::uint32_t serial);

// "/E:D:\EGA\", "/V:D:\VGA\", "/M:D:\MCGA\", "/S:D:\SVGA\" under `prefix`
// (for example "D:\" or "D:\OUT\").
std::vector<std::string> EveryModeOption(const std::string& prefix);

// The relative host directories of those destinations under `hostPrefix`
// (for example "" or "OUT/").
std::vector<std::string> EveryModeDirectory(const std::string& hostPrefix);

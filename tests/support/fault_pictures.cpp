/*
 * Makes the test pictures and the names of their destinations, all derived from the one list of
 * modes. Options and host directories are built in that list's order and from the same directory
 * names, so that entry i of one belongs to entry i of the other.
 */
#include "tests/support/fault_pictures.h"

#include "tests/support/gif_bytes.h"

const char* ModeDirectory(PictureMode mode) {
  switch (mode) {
    case PictureMode::Ega: return "EGA";
    case PictureMode::Vga: return "VGA";
    case PictureMode::Mcga: return "MCGA";
    case PictureMode::Svga: return "SVGA";
  }
  return "";
}

std::string PictureBytes(PictureMode mode, std::uint32_t serial) {
  const std::string tail = "serial " + std::to_string(serial) + ";";
  switch (mode) {
    case PictureMode::Ega: return GifFile("GIF87a", 640, 350, 0x03, tail);
    case PictureMode::Vga: return GifFile("GIF89a", 640, 480, 0x03, tail);
    case PictureMode::Mcga: return GifFile("GIF89a", 320, 200, 0x07, tail);
    case PictureMode::Svga: return GifFile("GIF89a", 1024, 768, 0xF7, tail);
  }
  return tail;
}

// Serials 0 to 3 give Ega, Vga, Mcga and Svga, and 4 starts again at Ega; the divisor must match
// the length of the list.
PictureMode MixedMode(std::uint32_t serial) { return kPictureModes[serial % 4]; }

std::vector<std::string> EveryModeOption(const std::string& prefix) {
  std::vector<std::string> options;
  for (const PictureMode mode : kPictureModes) {
    const std::string directory = ModeDirectory(mode);
    // The first letter of the directory name doubles as the option letter, so the names must begin
    // with different letters.
    options.push_back("/" + directory.substr(0, 1) + ":" + prefix + directory + "\\");
  }
  return options;
}

std::vector<std::string> EveryModeDirectory(const std::string& hostPrefix) {
  std::vector<std::string> directories;
  for (const PictureMode mode : kPictureModes) directories.push_back(hostPrefix + ModeDirectory(mode));
  return directories;
}

/*
 * Builds short GIF byte strings for tests, with a tail joined on for a whole file.
 */
#include "tests/support/gif_bytes.h"

std::string GifHeaderBytes(const std::string& signature, std::uint16_t width, std::uint16_t height,
                           std::uint8_t packed) {
  std::string bytes = signature.substr(0, 6);
  // Pads a short signature with NULs, keeping the width at offset 6.
  bytes.resize(6, '\0');
  // Low byte first: 320 (0x0140) becomes 40 01.
  bytes.push_back(static_cast<char>(width & 0xFF));
  bytes.push_back(static_cast<char>(width >> 8));
  bytes.push_back(static_cast<char>(height & 0xFF));
  bytes.push_back(static_cast<char>(height >> 8));
  bytes.push_back(static_cast<char>(packed));
  return bytes;
}

std::string GifFile(const std::string& signature, std::uint16_t width, std::uint16_t height,
                    std::uint8_t packed, const std::string& tail) {
  return GifHeaderBytes(signature, width, height, packed) + tail;
}

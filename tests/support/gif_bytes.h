// Header bytes of test pictures.
#pragma once

#include <cstdint>
#include <string>

// The first 11 bytes of a GIF file: signature, width, height, packed byte.
std::string GifHeaderBytes(const std::string& signature, std::uint16_t width, std::uint16_t height,
                           std::uint8_t packed);

// A whole small file: those 11 bytes, then `tail` (the rest of the file).
std::string GifFile(const std::string& signature, std::uint16_t width, std::uint16_t height,
                    std::uint8_t packed, const std::string& tail = std::string("\0\0\x2c\x3b", 4));

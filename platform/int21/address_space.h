// A small address space of our own: segments and offsets that name buffers.
//
// DOS reaches some of the program's buffers by address: transfer areas and
// the spec text handed to find-first. Such a buffer is registered here and
// gets an offset in the program's one data segment; a segment and offset
// resolve back to the buffer. An address that names no registered buffer is
// an error of the caller.
#pragma once

#include <cstddef>
#include <cstdint>

// The program's own data segment, one fixed value.
std::int16_t DataSegment();

// Registers `size` bytes at `data` and gives their offset. Registering the
// same start again gives the same offset and updates the size. The segment
// is 64 KiB: a buffer gets at most the room there is at its offset (a
// larger one resolves only that far), and when no room is left at all the
// offset is 0, which resolves nothing.
std::int16_t RegisterBuffer(char* data, std::size_t size);

// Forgets the buffer registered at `offset`.
void ReleaseBuffer(std::int16_t offset);

// The bytes at segment:offset when a registered buffer holds at least `size`
// bytes from there; nullptr otherwise. A segment of -1 means DataSegment().
char* ResolveAddress(std::int16_t segment, std::int16_t offset, std::size_t size);

// How many bytes from segment:offset to the end of the registered buffer
// that holds it; 0 when none does.
std::size_t ResolvedSize(std::int16_t segment, std::int16_t offset);

// Keeps `data` registered while the guard lives.
class RegisteredBuffer {
 public:
  RegisteredBuffer(char* data, std::size_t size) : offset_(RegisterBuffer(data, size)) {}
  ~RegisteredBuffer() { ReleaseBuffer(offset_); }
  RegisteredBuffer(const RegisteredBuffer&) = delete;
  RegisteredBuffer& operator=(const RegisteredBuffer&) = delete;
  std::int16_t offset() const { return offset_; }

 private:
  std::int16_t offset_;
};

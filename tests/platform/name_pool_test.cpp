// The pool of host names: every name stays where it was put.
#include "platform/base/name_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NamePool, NamesOfAnyLengthComeBackNulEndedWhateverFollowed) {
  NamePool pool;
  std::vector<std::string> names;
  std::vector<std::uint32_t> handles;
  std::vector<const char*> addresses;
  // Enough bytes to fill blocks of every size, with names up to 255 bytes.
  for (int i = 0; i < 5000; ++i) {
    names.push_back(
        std::string(static_cast<std::size_t>(1 + (i * 37) % 255), static_cast<char>('a' + i % 26)) +
        std::to_string(i));
    names.back().resize(std::min<std::size_t>(names.back().size(), 255));
    handles.push_back(AddName(pool, names.back()));
    addresses.push_back(NameAt(pool, handles.back()));
  }
  handles.push_back(AddName(pool, ""));
  EXPECT_STREQ(NameAt(pool, handles.back()), "");
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(NameAt(pool, handles[i]), names[i].c_str());
    EXPECT_EQ(NameAt(pool, handles[i]), addresses[i]) << "never moved";
  }
}

}  // namespace

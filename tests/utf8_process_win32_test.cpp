// This test program carries the program's manifest, so that the Windows drop tests beside it
// run in the program's code page: UTF-8, where no byte is a lead byte.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(Utf8ProcessTest, CodePageIsUtf8) {
  EXPECT_EQ(GetACP(), 65001u);
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(byte))) << byte;
  }
}

}  // namespace

// The library's files past 4 GB, on every processor: a 32-bit build must use 64-bit file
// offsets, or it could neither open a large export nor tell its size.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "page_file.h"
#include "support/test_support.h"

namespace {

TEST(PageFilePosixTest, FilesOverFourGigabytes) {
  testing_support::TempDir dir;
  std::string path = dir.file("large.html");
  // A sparse file: five gigabytes on paper, nothing on the disk.
  constexpr std::uint64_t kSize = (std::uint64_t{5} << 30) + 3;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  bool grown = ::ftruncate(fd, static_cast<off_t>(kSize)) == 0;
  ::close(fd);
  if (!grown) GTEST_SKIP() << "the file system cannot hold a file of " << kSize << " bytes";

  std::FILE* file = openRegularFile(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(openFileSize(file), kSize);
  std::fclose(file);

  // Room set aside past 4 GB, and given back again by the cut to what was written.
  std::string tempPath;
  std::FILE* page = createFileBeside(dir.file("Quillmap.htm").c_str(), tempPath);
  ASSERT_NE(page, nullptr);
  setRoomAside(page, kSize);
  ASSERT_GE(std::fputs("page", page), 0);
  ASSERT_EQ(std::fflush(page), 0);
  EXPECT_TRUE(cutToWritten(page));
  EXPECT_EQ(openFileSize(page), 4u);
  std::fclose(page);
}

}  // namespace

// The command's messages for folders it may not write into and files it may not read. Root
// may write and read anything that permissions guard, so as root the folder is made read-only
// by a mount in a child's own mount namespace, and the file is read by the user "nobody".
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "support/child_process.h"
#include "support/command_run.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kBookmarks;
using testing_support::ProgramRun;
using testing_support::writeFile;

constexpr const char* kUnused = "none";

// The command's exit status and standard error, run from a child that first calls `lock`
// (which returns "" or why it could not lock).
std::string runLocked(const std::function<std::string()>& lock,
                      const std::vector<std::string>& args, const fs::path& cwd) {
  testing_support::ChildOutcome outcome = testing_support::inChild([&]() -> std::string {
    std::string failed = lock();
    if (!failed.empty()) return "skip: " + failed;
    testing_support::CommandRun run =
        testing_support::runCommand(testing_support::commandPath(), args, cwd);
    return std::to_string(run.exitCode) + " " + run.err;
  });
  EXPECT_TRUE(outcome.finished);
  return outcome.output;
}

TEST(CommandPosixTest, ReadOnlyOutputFolder) {
  ProgramRun run;
  writeFile(run.home() / "b.htm", kBookmarks);
  fs::path locked = run.home() / "out";
  fs::create_directory(locked);
  std::string answer = runLocked(
      [&]() -> std::string {
        if (::geteuid() != 0) {
          fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
          return "";
        }
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(kUnused, "/", kUnused, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(locked.c_str(), locked.c_str(), kUnused, MS_BIND, nullptr) != 0 ||
            ::mount(kUnused, locked.c_str(), kUnused, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0) {
          return std::string("this process may not mount (") + std::strerror(errno) + ")";
        }
        return "";
      },
      {"--output", locked.string(), (run.home() / "b.htm").string()}, run.cwd());
  if (answer.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer;
  EXPECT_EQ(answer, "1 quillmap: " + (run.home() / "b.htm").string() +
                        ": cannot write the folder " + (locked / "Quillmap/").string() + "\n");
  EXPECT_FALSE(fs::exists(locked / "Quillmap"));
}

TEST(CommandPosixTest, FileThatMayNotBeRead) {
  ProgramRun run;
  fs::path file = run.home() / "b.htm";
  writeFile(file, kBookmarks);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // Open to everyone but for reading the one file.
  fs::permissions(run.home(), fs::perms::all);
  fs::permissions(run.home().parent_path(), fs::perms::all);
  std::string answer = runLocked(
      [&]() -> std::string {
        if (::geteuid() == 0 && !testing_support::becomeNobody()) {
          return "cannot change to the user nobody";
        }
        return "";
      },
      {file.string()}, run.cwd());
  if (answer.rfind("skip: ", 0) == 0) GTEST_SKIP() << answer;
  EXPECT_EQ(answer, "1 quillmap: " + file.string() + ": cannot be read\n");
}

}  // namespace

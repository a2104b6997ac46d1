// Runs the command quillmap as a process of its own, as a shell or a script would, and hands
// back its exit status and what it wrote. Arguments and output are UTF-8 (on Windows the
// arguments reach it as UTF-16, as every command line does).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct CommandRun {
  int exitCode = -1;  // -1 when it did not end by itself within a minute (it is then killed)
  std::string out;    // its standard output
  std::string err;    // its standard error
};

// The built command, beside the test program.
std::filesystem::path commandPath();

// Runs `program` with `args` in the folder `cwd`, and waits at most a minute.
CommandRun runCommand(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd);

}  // namespace testing_support

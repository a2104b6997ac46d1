// The command `quillmap FILE...`: each file goes through the drop handling's checks and steps,
// as if it had been dropped on the window, and what went wrong is said in words on standard
// error.
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drop_handler.h"
#include "path_split.h"
#include "platform.h"

namespace {

constexpr const char* kName = "quillmap";
constexpr const char* kUsage = "Usage: quillmap [-v] [--output DIR] [--] FILE...\n";
constexpr const char* kHelp =
    "Usage: quillmap [-v] [--output DIR] [--] FILE...\n"
    "Turns each FILE, a browser's exported bookmarks (a name ending in .htm or .html), into\n"
    "the page Quillmap.htm in a folder Quillmap beside it, with the pictures folder1.gif and\n"
    "folder2.gif: what dropping the file on the quillmapgen window makes. An earlier page in\n"
    "that folder is replaced, and stays as it was when the file cannot be converted.\n"
    "\n"
    "  -v, --verbose     print each page's path and its numbers of links and folders\n"
    "  --output DIR      write the folder Quillmap into DIR instead of beside the file, for\n"
    "                    every FILE after this option (up to the next --output). Several\n"
    "                    FILEs under one DIR write the same page in turn: the last one's stays.\n"
    "                    Give each FILE its own --output DIR to keep every page.\n"
    "  --                every word after this is a FILE, even one starting with '-'\n"
    "  -h, --help        print this help and end\n"
    "  --version         print the version and end\n"
    "\n"
    "The page template source_normal.htm and the pictures are read from the current\n"
    "directory when it holds the template, as the window reads them, and otherwise from the\n"
    "program's own folder or the folder it is installed with.\n"
    "\n"
    "Exit status: 0 when every FILE was converted, 1 when any was not (each one is named on\n"
    "standard error, and the others are still converted), 2 for a wrong command line.\n";

void print(platform::Stream stream, std::string_view text) { platform::writeText(stream, text); }

// "quillmap: WHAT: WHY" on standard error.
void complain(std::string_view what, std::string_view why) {
  std::string line = kName;
  line.append(": ").append(what).append(": ").append(why).append("\n");
  print(platform::Stream::Error, line);
}

int usageError(std::string_view why) {
  std::string text = kName;
  text.append(": ").append(why).append("\n").append(kUsage);
  text.append("Try 'quillmap --help' for more.\n");
  print(platform::Stream::Error, text);
  return 2;
}

bool endsWithSeparator(const std::string& folder) {
  PathParts parts = splitPath(folder, platform::pathRules());
  return parts.name.empty() && parts.extension.empty();
}

// Where the template and the pictures are read from: the current directory (""), as the
// window reads them, when it holds the template; else the program's own folder (the build
// tree and the Windows zip), else the data folder of an installation, at its place relative
// to the program's (QUILLMAP_DATA_FROM_PROGRAM, set by the install rules; empty where the two
// are one folder). None when no folder holds the template.
std::optional<std::string> findDataFolder() {
  std::vector<std::string> folders = {""};
  std::string program = platform::programFolder();
  if (!program.empty()) {
    folders.push_back(program);
    std::string installed = QUILLMAP_DATA_FROM_PROGRAM;
    if (!installed.empty()) folders.push_back(program + installed);
  }
  for (const std::string& folder : folders) {
    if (platform::pathKind(folder + kTemplateName) == platform::PathKind::File) return folder;
  }
  return std::nullopt;
}

std::string counted(long number, const std::string& noun) {
  return std::to_string(number) + " " + noun + (number == 1 ? "" : "s");
}

// The numbers of links and folders in the page at `page`, read from the lines after the
// template's copy: every folder writes one line that opens its DIV, and every link and folder
// one anchor line ending in "</A><BR>".
std::string countsOf(const std::string& page, const std::string& templatePath) {
  std::ifstream templateFile(templatePath, std::ios::binary | std::ios::ate);
  std::ifstream pageFile(page, std::ios::binary);
  if (!templateFile || !pageFile) return "";
  pageFile.seekg(templateFile.tellg());
  long anchors = 0, folders = 0;
  std::string line;
  while (std::getline(pageFile, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("<DIV ID=\"display")) ++folders;
    if (line.ends_with("</A><BR>")) ++anchors;
  }
  return counted(anchors - folders, "link") + ", " + counted(folders, "folder");
}

// Why a conversion that the library refused failed, looked for in the order a person would
// check: the template, the file, the output folder.
std::string whyNotConverted(const std::string& file, const std::string& templatePath) {
  if (!platform::canRead(templatePath)) return "cannot read the page template " + templatePath;
  if (!platform::canRead(file)) return "cannot be read";
  // Also where the folder could not be made at all.
  if (!platform::canWriteIn(outputDir)) return "cannot write the folder " + outputDir;
  return "the page could not be made of it (a file in UTF-16, which no browser writes, or a "
         "full disk)";
}

// Converts one file as a drop of it would; true when its page was written.
bool convert(const platform::Argument& file, const std::string& outputOption,
             const std::optional<std::string>& dataFolder, bool verbose) {
  const std::string& path = file.text;
  if (!file.exact) {
    complain(path, "its name has characters that the system's code page cannot hold");
    return false;
  }
  switch (checkFile(path)) {
    case FileCheck::File:
      break;
    case FileCheck::TooLong:
      complain(path, "the path is longer than the system can open");
      return false;
    case FileCheck::Missing:
      complain(path, "no such file");
      return false;
    case FileCheck::Folder:
      complain(path, "is a folder, not a file");
      return false;
    case FileCheck::NotRegular:
      complain(path, "is not a regular file");
      return false;
  }
  if (!getHtmlFileDir(path)) {
    complain(path, "the name does not end in .htm or .html");
    return false;
  }
  if (!dataFolder) {
    complain(path, std::string("the page template ") + kTemplateName +
                       " is neither in the current directory nor with the program");
    return false;
  }
  if (!outputOption.empty()) {
    outputDir = outputOption;
    if (!endsWithSeparator(outputDir)) outputDir += platform::pathRules().separators.front();
  }
  switch (makePage(path, *dataFolder)) {
    case PageOutcome::Converted:
      if (verbose) {
        std::string page = outputDir + kPageName;
        print(platform::Stream::Output,
              page + ": " + countsOf(page, *dataFolder + kTemplateName) + "\n");
      }
      return true;
    case PageOutcome::PageTooLong:
      complain(path, "the path of its page would be longer than the system can open: " + outputDir +
                         kPageName);
      return false;
    case PageOutcome::NoLibrary:
      complain(path, "cannot load the conversion library " + generatorPath);
      return false;
    case PageOutcome::ConversionFailed:
      complain(path, whyNotConverted(path, *dataFolder + kTemplateName));
      return false;
  }
  return false;
}

// A FILE with the --output folder in force for it ("" for beside the file).
struct Job {
  platform::Argument file;
  std::string output;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<platform::Argument> arguments = platform::commandArguments(argc, argv);
  std::vector<Job> jobs;
  std::string output;
  bool outputUnused = false;
  bool verbose = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i].text;
    if (optionsEnded || word.empty() || word.front() != '-') {
      jobs.push_back({arguments[i], output});
      outputUnused = false;
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "-h" || word == "--help") {
      print(platform::Stream::Output, kHelp);
      return 0;
    } else if (word == "--version") {
      print(platform::Stream::Output, std::string(kName) + " " QUILLMAP_VERSION "\n");
      return 0;
    } else if (word == "-v" || word == "--verbose") {
      verbose = true;
    } else if (word == "--output" || word.starts_with("--output=")) {
      platform::Argument folder;
      if (word == "--output") {
        if (i + 1 == arguments.size()) return usageError("--output needs a folder");
        folder = arguments[++i];
      } else {
        folder = {word.substr(9), arguments[i].exact};
      }
      if (folder.text.empty()) return usageError("--output needs a folder");
      if (!folder.exact) {
        return usageError("--output " + folder.text +
                          ": the folder's name has characters that the system's code page "
                          "cannot hold");
      }
      output = folder.text;
      outputUnused = true;
    } else if (word == "-") {
      return usageError("'-' (standard input) is not read: name a file");
    } else {
      return usageError("unknown option " + word + " (a FILE starting with '-' goes after --)");
    }
  }
  if (outputUnused) return usageError("--output " + output + " is for the FILEs after it");
  if (jobs.empty()) return usageError("no FILE given");

  generatorPath = platform::libraryBesideProgram();
  std::optional<std::string> dataFolder = findDataFolder();
  bool allConverted = true;
  for (const Job& job : jobs) {
    if (!convert(job.file, job.output, dataFolder, verbose)) allConverted = false;
  }
  return allConverted ? 0 : 1;
}

// The drop handling, written once over the platform layer.
#include "drop_handler.h"

#include <optional>

#include "path_split.h"
#include "quillcore.h"

std::string droppedPath;
std::string outputDir;
std::string generatorPath;

namespace {

constexpr const char* kEntryName = "readAndWrite";
// The library writes the page under a longer name beside it first and then moves it into
// place: the page's name with a dot, the process id, a counter and ".tmp" appended. This is
// the longest such ending.
constexpr const char* kLongestWorkingSuffix = ".4294967295-99.tmp";

}  // namespace

bool getDroppedFile(DropHandle drop) {
  if (platform::dropCount(drop) == 0) {
    platform::finishDrop(drop);
    return false;
  }
  // The whole path, or none when the code page cannot hold it: never a cut or stand-in path
  // that could name another file.
  std::optional<std::string> path = platform::firstDroppedPath(drop);
  platform::finishDrop(drop);
  droppedPath = path.value_or(std::string());
  return path && checkFile(droppedPath) == FileCheck::File;
}

FileCheck checkFile(const std::string& path) {
  if (!platform::withinPathLimit(path)) return FileCheck::TooLong;
  // A path that the lookup cannot find (a drive root, a file removed meanwhile) is no file to
  // convert either.
  switch (platform::pathKind(path)) {
    case platform::PathKind::File:
      return FileCheck::File;
    case platform::PathKind::Directory:
      return FileCheck::Folder;
    case platform::PathKind::Other:
      return FileCheck::NotRegular;
    case platform::PathKind::Missing:
      break;
  }
  return FileCheck::Missing;
}

bool getHtmlFileDir(const std::string& path) {
  PathParts parts = splitPath(path, platform::pathRules());
  outputDir = parts.drive + parts.directory;
  return parts.extension == ".htm" || parts.extension == ".html";
}

namespace {

// The library's answer, with a library that cannot be used told apart.
enum class GeneratorResult { Converted, NoLibrary, Failed };

GeneratorResult runGenerator(const std::string& inputPath, const std::string& pagePath,
                             const std::string& templatePath) {
  LibraryHandle library = platform::loadLibrary(generatorPath);
  if (library == nullptr) return GeneratorResult::NoLibrary;
  void* entry = platform::findSymbol(library, kEntryName);
  GeneratorResult result = GeneratorResult::NoLibrary;
  if (entry != nullptr) {
    auto readAndWrite = reinterpret_cast<ReadAndWriteFunction>(entry);
    result = readAndWrite(inputPath.c_str(), pagePath.c_str(), templatePath.c_str())
                 ? GeneratorResult::Converted
                 : GeneratorResult::Failed;
  }
  platform::unloadLibrary(library);
  return result;
}

}  // namespace

PageOutcome makePage(const std::string& inputPath, const std::string& dataFolder) {
  // The output folder's name ends with the platform's separator, so file names follow it.
  outputDir += kOutputFolderName;
  outputDir += platform::pathRules().separators.front();

  // Every path below must be one the system can open; where one would not be, nothing is
  // created. The page's working file has the longest path.
  if (!platform::withinPathLimit(outputDir + kPageName + kLongestWorkingSuffix)) {
    return PageOutcome::PageTooLong;
  }

  platform::createDirectory(outputDir);
  std::string filePath;
  for (const char* picture : kPictureNames) {
    filePath = outputDir + picture;
    platform::copyFileNoOverwrite(dataFolder + picture, filePath);
  }
  filePath = outputDir + kPageName;
  GeneratorResult result = runGenerator(inputPath, filePath, dataFolder + kTemplateName);
  if (result == GeneratorResult::Converted) return PageOutcome::Converted;

  platform::removeDirectory(outputDir);
  return result == GeneratorResult::NoLibrary ? PageOutcome::NoLibrary
                                              : PageOutcome::ConversionFailed;
}

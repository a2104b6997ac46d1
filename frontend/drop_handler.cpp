// The drop handling, written once over the platform layer.
#include "drop_handler.h"

#include <initializer_list>
#include <optional>

#include "message_box.h"
#include "messages.h"
#include "path_split.h"
#include "quillcore.h"

std::string droppedPath;
std::string outputDir;
std::string generatorPath;

namespace {

constexpr const char* kOutputFolderName = "Quillmap";
constexpr const char* kPageName = "Quillmap.htm";
constexpr const char* kTemplateName = "source_normal.htm";
constexpr const char* kEntryName = "readAndWrite";
constexpr std::initializer_list<const char*> kPictures = {"folder1.gif", "folder2.gif"};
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
  if (!path || !platform::withinPathLimit(droppedPath)) return false;
  // A path that the lookup cannot find (a drive root, a file removed meanwhile) is no file to
  // convert either.
  return platform::pathKind(droppedPath) == platform::PathKind::File;
}

bool getHtmlFileDir(const std::string& path) {
  PathParts parts = splitPath(path, platform::pathRules());
  outputDir = parts.drive + parts.directory;
  return parts.extension == ".htm" || parts.extension == ".html";
}

bool callGenerator(const std::string& inputPath, const std::string& pagePath) {
  LibraryHandle library = platform::loadLibrary(generatorPath);
  if (library == nullptr) return false;
  void* entry = platform::findSymbol(library, kEntryName);
  bool converted = false;
  if (entry != nullptr) {
    auto readAndWrite = reinterpret_cast<ReadAndWriteFunction>(entry);
    converted = readAndWrite(inputPath.c_str(), pagePath.c_str(), kTemplateName);
  }
  platform::unloadLibrary(library);
  return converted;
}

void handleDrop(WindowHandle window, DropHandle drop) {
  if (!getDroppedFile(drop) || !getHtmlFileDir(droppedPath)) {
    showErrorBox(window, kOpenFailedMessage);
    return;
  }
  // The output folder's name ends with the platform's separator, so file names follow it.
  outputDir += kOutputFolderName;
  outputDir += platform::pathRules().separators.front();

  // Every path below must be one the system can open; where one would not be, the drop is
  // refused before anything is created. The page's working file has the longest path.
  if (!platform::withinPathLimit(outputDir + kPageName + kLongestWorkingSuffix)) {
    showErrorBox(window, kGenerateFailedMessage);
    return;
  }

  platform::createDirectory(outputDir);
  std::string filePath;
  for (const char* picture : kPictures) {
    filePath = outputDir + picture;
    platform::copyFileNoOverwrite(picture, filePath);
  }
  filePath = outputDir + kPageName;
  if (callGenerator(droppedPath, filePath)) return;

  platform::removeDirectory(outputDir);
  showErrorBox(window, kGenerateFailedMessage);
}

// What happens when a file is dropped on the main window: the checks on the dropped item, the
// output folder "Quillmap" beside it with the two folder pictures, the conversion by the
// library (loaded for this drop alone), and the error box when something fails. The command
// `quillmap` takes each file through the same checks and steps (checkFile, getHtmlFileDir,
// makePage), and tells their outcomes apart where the window shows one of two messages.
#pragma once

#include <string>

#include "platform.h"

// The file names the conversion reads (from the current directory, for the window) and writes.
inline constexpr const char* kOutputFolderName = "Quillmap";
inline constexpr const char* kPageName = "Quillmap.htm";
inline constexpr const char* kTemplateName = "source_normal.htm";
inline constexpr const char* kPictureNames[] = {"folder1.gif", "folder2.gif"};

// The first dropped path, rewritten by every drop.
extern std::string droppedPath;
// The base directory of the dropped file, then the output folder path; rewritten by every drop.
extern std::string outputDir;
// The conversion library loaded for every drop. The program sets it once at start to the
// library beside its own file (platform::libraryBesideProgram()), so that no copy planted in
// the current directory or on a search path is ever loaded.
extern std::string generatorPath;

// Handles one drop to its end, showing any error in a box owned by `window`: "Error: failed to
// open file" when getDroppedFile or getHtmlFileDir refuses the item, "Error: failed to generate
// file" when makePage does not convert it.
void handleDrop(WindowHandle window, DropHandle drop);

// Sets droppedPath to the first dropped item, and releases the drop. False when the drop holds
// no item, when the process's code page cannot hold its path exactly, or when checkFile
// refuses it.
bool getDroppedFile(DropHandle drop);

// Why a path is no file to convert, or File when it is one.
enum class FileCheck { File, TooLong, Missing, Folder, NotRegular };
// The checks on a dropped item: a path no longer than the system can open, naming a regular
// file (not a folder, a pipe or a device; not a path that the lookup cannot find).
FileCheck checkFile(const std::string& path);

// Sets outputDir to the drive and directory of `path`. True when the path's extension is
// exactly ".htm" or ".html".
bool getHtmlFileDir(const std::string& path);

// What became of a file that passed the checks.
enum class PageOutcome {
  Converted,
  PageTooLong,      // the page's path would be longer than the system can open; nothing made
  NoLibrary,        // the conversion library could not be loaded, or lacks its entry
  ConversionFailed  // the library could not read the file or the template, or write the page
};

// The steps after the checks: the output folder "Quillmap" made in `outputDir` (the base
// directory, ending with a separator, or empty for the current directory), which then holds
// the folder's path; the two pictures copied into it from `dataFolder` unless they are there
// already; `inputPath` converted into the page "Quillmap.htm" in it with the template from
// `dataFolder`. When the conversion fails the folder is removed if it is empty, and an earlier
// page stays as it was. `dataFolder` is empty for the current directory (the window's) or ends
// with a separator.
PageOutcome makePage(const std::string& inputPath, const std::string& dataFolder);


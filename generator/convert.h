// The conversion itself, apart from any file: bookmark lines in, tree lines and the trailer out.
// The export opens the files around it; a caller that holds the bookmarks and the page in
// memory can run it just the same.
#pragma once

#include "encoding.h"
#include "line_reader.h"
#include "page_stream.h"

// Reads every line of `bookmarks`, decodes it into UTF-8 (text_decoder.h; `fallback` is the
// encoding of the lines of an undeclared file that are not UTF-8), classifies it and writes its
// tree lines to `page`, then the trailer. The page must already hold the template. Folder
// numbers and nesting depth carry on from wherever nestingDepth and folderSerial stand. False
// when reading the bookmarks fails or the file is refused (it is in UTF-16); the trailer is
// then left out and the page must not be used. The page is not flushed.
bool convertLines(LineReader& bookmarks, PageStream& page, Encoding fallback);

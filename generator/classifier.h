// Decides what one line of a bookmark file is for the tree: a link, a folder, the end of a
// list, or nothing of interest; takes the link's address and title or the folder's title, and
// keeps the nesting depth of the whole bookmark file.
//
// A line is taken to hold at most one element of interest. Tags are read as a browser reads
// them, names in any case: a link is the first anchor on the line that carries HREF among its
// attributes, a folder is an H3 heading, and "<DL>" and "</DL>" open and close lists. Nothing
// else of HTML is parsed, and nothing is decoded: addresses and titles are taken byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a line is taken to be. The codes are fixed; there is no code 0.
enum class LineKind : std::int32_t {
  Link = 4,
  Folder = 3,
  ListClose = 2,
  Ignored = -1,
};

// What one line yields. The conversion keeps one record for the whole bookmark file and the
// classifier overwrites only the fields the line's kind sets: a Link sets url, title and depth;
// a Folder sets title and depth and leaves url as it was; other kinds set nothing. The texts
// are the record's own copies, so they stay valid whatever happens to the line.
struct BookmarkEntry {
  std::string title;  // the element's own text, exactly as in the line, however long
  std::string url;    // the HREF value as written, without its quotation marks, however long
  std::int32_t depth = 0;
};

// The nesting depth of the bookmark file being read: 1 when the library is loaded, one up for
// every folder heading, one down for every list end, never reset, never bounded (unbalanced
// input takes it to 0 and below).
extern std::int32_t nestingDepth;

// Classifies one line, a zero-terminated text (a zero byte ends what is seen of it), and fills
// `entry` as the line's kind says. The line is only read.
LineKind classifyLine(BookmarkEntry& entry, const char* line);

// What classifying a line finds, left where it lies in the line: a Link sets url, title (or
// titleIsAddress, when its own text is empty) and depth; a Folder sets title and depth.
struct LineFinds {
  std::string_view url;
  std::string_view title;
  bool titleIsAddress = false;
  std::int32_t depth = 0;
};

// classifyLine without the copies: `finds` points into `line` and holds only what the kind
// sets (see LineFinds).
LineKind classifyLineInPlace(LineFinds& finds, const char* line);

// The same for a line whose length is known: `line[length]` is its terminating zero byte, and
// no byte before it is zero.
LineKind classifyLineInPlace(LineFinds& finds, const char* line, std::size_t length);

// The title of a link whose own text is empty: its address, with the angle brackets written as
// references so that it always shows as text.
void addressAsTitle(std::string& title, std::string_view url);

// A second reading of the conversion rules, kept as plain as it can be so that it is easy to
// check by eye: the fuzz target and its replay compare every page the library makes with the
// page this makes. It shares no code with the library, only the Encoding Standard's tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encoding.h"

// The tree lines and the trailer for the bookmark file `bookmarks`, each line ended by CR LF,
// as the library writes them after the template, starting at nesting depth 1 with no folder
// numbered yet; the lines of an undeclared file that are not UTF-8 are read in `fallback`.
// nullopt when the file is refused.
std::optional<std::string> referenceTreeLines(std::string_view bookmarks,
                                              Encoding fallback = Encoding::Windows1252);

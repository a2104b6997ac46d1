// Test helpers for Windows names outside ASCII: a name's form in the process's ANSI code page,
// and a shell drop that carries its paths in UTF-16, as Explorer's drops and Wine's drops from
// X11 file managers do.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// `text` in the process's ANSI code page, or "" when that code page cannot hold it exactly.
std::string ansi(const std::wstring& text);

// `text` as the ANSI code page turns it, stand-ins included: what a plain conversion makes of a
// character the code page lacks (a best-fit letter, or "?").
std::string ansiWithStandIns(const std::wstring& text);

// A shell drop (DROPFILES with fWide set) holding `paths`, first item first; whoever handles
// it releases it.
void* wideDrop(const std::vector<std::wstring>& paths);

}  // namespace testing_support

// The legacy code page on POSIX systems. They have no ANSI code page: exports from Unix
// browsers of old that are not UTF-8 are Latin-1, which windows-1252 reads as browsers do.
#include "code_page.h"

unsigned systemCodePage() { return 1252; }

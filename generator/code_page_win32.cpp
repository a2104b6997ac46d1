// The legacy code page on Windows: the system's ANSI code page from its locale settings. The
// process's own code page (GetACP) is not asked: a program may run in UTF-8 by its manifest,
// while the exports of older programs on this system are still in the system's code page.
#include "code_page.h"

#include <windows.h>

namespace {

// The ANSI code page of the locale `name`, or 0 when it cannot be read.
unsigned ansiCodePageOf(LPCWSTR name) {
  DWORD codePage = 0;
  int got = GetLocaleInfoEx(name, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                            reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR));
  return got > 0 ? static_cast<unsigned>(codePage) : 0;
}

}  // namespace

unsigned systemCodePage() {
  unsigned codePage = ansiCodePageOf(LOCALE_NAME_SYSTEM_DEFAULT);
  if (codePage == 0) {
    // Wine does not know the system default's pseudo-name; the system locale's own name says
    // the same.
    WCHAR name[LOCALE_NAME_MAX_LENGTH];
    if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0)
      codePage = ansiCodePageOf(name);
  }
  return codePage != 0 ? codePage : 1252;
}

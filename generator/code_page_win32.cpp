// The legacy code page on Windows: the system's ANSI code page from its locale settings. The
// process's own code page (GetACP) is not asked: a program may run in UTF-8 by its manifest,
// while the exports of older programs on this system are still in the system's code page.
#include "code_page.h"

#include <windows.h>

unsigned systemCodePage() {
  DWORD codePage = 0;
  int got = GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT,
                            LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                            reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR));
  return got > 0 && codePage != 0 ? static_cast<unsigned>(codePage) : 1252;
}

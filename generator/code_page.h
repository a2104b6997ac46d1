// The code page in which the system's older programs write text files: what a bookmark file
// that declares no encoding and is not UTF-8 was most likely written in. One implementation per
// platform.
#pragma once

// A Windows code page number: on Windows the system's ANSI code page (932 on a Japanese
// system, 1252 on a Western one), whatever code page this process itself runs in. Elsewhere
// 1252 (windows-1252, the superset of Latin-1 that old Western exports are in).
unsigned systemCodePage();

// convert_file IN PAGE TEMPLATE: converts one bookmark file through the library's export, as a
// drop does, for the tests that compare the pages of one build with those of another. Exit
// status 0 when the library reports success, 1 when it reports failure, 2 for a usage error.
#include <cstdio>

#include "quillcore.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: convert_file IN PAGE TEMPLATE\n", stderr);
    return 2;
  }
  return readAndWrite(argv[1], argv[2], argv[3]) ? 0 : 1;
}

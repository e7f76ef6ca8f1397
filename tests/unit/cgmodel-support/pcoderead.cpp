// pcoderead: reads p-code files into the code generator's program model, as
// the code generator reads its inputs, and prints every message the reader
// gives.  For the end-to-end tests: p-code that the parser writes must read
// without a message.
//
//   pcoderead [-P<device>] file.vem ...
//
// Exits with 1 when a message was given, else 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "cgmodel_harness.h"

int main(int argc, char **argv) {
  const char *chip = "18F2A64";
  int first = 1;
  if (argc > 1 && strncmp(argv[1], "-P", 2) == 0) {
    chip = argv[1] + 2;
    first = 2;
  }
  cgtest_setup(chip);
  int status = 0;
  for (int i = first; i < argc; ++i) {
    cgtest_clearMessages();
    cgtest_readFile(argv[i]);
    for (const std::string &line : cgtest_messages()) {
      printf("%s: %s", argv[i], line.c_str());
      if (line.empty() || line.back() != '\n') putchar('\n');
      status = 1;
    }
  }
  return status;
}

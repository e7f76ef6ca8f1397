// koras: the entry and the banner of kor-as, the assembler front end built
// from the sources of zv8-cc.
#include "zv8cc.h"

#include <cstdio>

int koras_banner(unsigned, const char *, vector *, vector *, uint32_t) {
  printf("ZV8 KOR(R) Assembler V%u.%u\n", 2u, 29u);
  printf("Build date: %s\n", __DATE__);
  printf("Copyright (C) Vendrel Technology; all rights reserved.\n");
  gccopt_finish(0);
}

int koras_main(int argc, char **argv) {
  return frontend_main(argc, argv, "kor-as", koras_options_process, false);
}

// hexweave: merges, fills, checksums and serialises Intel HEX files.
#include "hwmain.h"

int main(int argc, char **argv) { return hexweave_run(argc, argv); }

// askor: the assembler of the tool chain for the baseline and mid-range
// cores.
#include "midrange_program.h"

int main(int argc, char **argv) { return askor_main(argc, argv); }

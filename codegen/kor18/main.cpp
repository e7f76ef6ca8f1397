// cgkor18: the code generator of the KOR18 chain.  It compiles the p-code
// of a whole program into one KOR18 assembly file.
#include "cg_main.h"

int main(int argc, char **argv) { cg_main(argc, argv); }

// The entry of a code generator program (cgkor18 for the KOR18 chain,
// cgkor for the mid-range and baseline chain): it compiles the p-code of
// a whole program into one assembly file for the device.
#include "cg_main.h"

int main(int argc, char **argv) { cg_main(argc, argv); }

// tarvish: the debug-information converter.  Reads the products of a link
// (map file, symbol file, HEX files) into one debug model and writes the
// formats debuggers load.
#include "run.h"

int main(int argc, char **argv) { return tarv_main(argc, argv); }

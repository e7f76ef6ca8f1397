// zv8-cc: the gcc-style compiler front end.
#include "zv8cc.h"

int main(int argc, char **argv) { return zv8cc_main(argc, argv); }

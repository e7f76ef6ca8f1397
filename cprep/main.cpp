// cprep: the C preprocessor of the tool chain.
#include "options.h"

int main(int argc, char **argv) { return cprep_run(argc, argv); }

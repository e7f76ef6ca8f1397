// vem: the C parser of the tool chain.  It turns one preprocessed C
// translation unit into one p-code file.
#include "run.h"

int main(int argc, char **argv) { return vem_run(argc, argv); }

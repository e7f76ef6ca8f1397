// libvor: the librarian of the tool chain.  It builds and edits the object
// libraries the linker reads and the p-code libraries the code generators
// read.
#include "commands.h"

int main(int argc, char **argv) { libvor_main(argc, argv); }

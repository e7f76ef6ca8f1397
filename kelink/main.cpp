// kelink: the linker of the tool chain.  It joins relocatable objects and
// object libraries into one program at absolute addresses.
#include "lkmain.h"

int main(int argc, char **argv) { return link_main(argc, argv); }

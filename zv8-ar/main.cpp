// zv8-ar: the archiver front end.
#include "zv8ar.h"

int main(int argc, char **argv) { return zv8ar_main(argc, argv); }

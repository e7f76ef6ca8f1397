// kor-as: the gcc-style assembler front end.
#include "zv8cc.h"

int main(int argc, char **argv) { return koras_main(argc, argv); }

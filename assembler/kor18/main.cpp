// askor18: the KOR18 assembler of the tool chain.
#include "kor18_program.h"

int main(int argc, char **argv) { return askor18_main(argc, argv); }

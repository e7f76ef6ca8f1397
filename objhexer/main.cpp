// objhexer: converts the linked object into HEX, S-record, TEKHEX, binary and
// executable files.
#include "ohmain.h"

int main(int argc, char **argv) { return objhexer_run(argc, argv); }

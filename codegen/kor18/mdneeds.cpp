// mdneeds: the provisional answer to what the machine description asks of
// the whole-program pass: the parameter area lies in the access bank.  It
// goes when the pass gives the bank of the compiled stack's parameter
// psect.
#include "kor18_md.h"

int32_t kor18_paramBank(void) { return BANK_ACCESS; }

// tmfdump: the answers of every query of the TMF tables as text, one line
// a record, for the tests that compare the tables of a link with those read
// back from its file (the TMF unit tests, the linker's tests and the zvtmf
// program of the end-to-end tests).
#ifndef TMF_SUPPORT_TMFDUMP_H
#define TMF_SUPPORT_TMFDUMP_H

#include <string>

// Psects, unused ranges (also as tmf_unused_foreach gives them), line
// records of every object, symbols with the psect that holds them, splits,
// DABS reservations, segments, notes, and the ranges of every function
// that has an "__end_of" symbol.
std::string tmfdump_queries();

#endif

// Reading a whole input file of the simulator (HEX image, symbol file, chip
// information).
#ifndef ZV_SIM_FILE_H
#define ZV_SIM_FILE_H

#include <string>

// The bytes of the file at path, or false with "cannot open PATH" in error.
bool sim_readFile(const std::string &path, std::string &text, std::string &error);

#endif

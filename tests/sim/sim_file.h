// What the simulator's families share in reading their input: whole files
// (HEX image, symbol file, chip information), the records of an Intel HEX
// image, and the numbers and ranges of the chip information.
#ifndef ZV_SIM_FILE_H
#define ZV_SIM_FILE_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simmachine.h"

// The bytes of the file at path, or false with "cannot open PATH" in error.
bool sim_readFile(const std::string &path, std::string &text, std::string &error);

// Reads the records of an Intel HEX image (types 00, 01, 02, 03, 04, 05)
// and hands each data byte with its address to store, which answers an
// empty text or why the byte has no place.  On failure answers false with
// "line N: what" in error; the bytes before the faulty record are stored.
bool sim_readHexRecords(const std::string &text,
                        const std::function<std::string(uint32_t addr, uint8_t byte)> &store,
                        std::string &error);

// Whether an address lies in one of the ranges.
bool sim_inRanges(const std::vector<SimRange> &ranges, uint32_t addr);

// "0x" and at least `digits` upper-case hexadecimal digits.
std::string sim_hex(uint32_t v, int digits);

// A register of the chip information by name (any case), when it lies
// below limit.
std::optional<uint32_t> sim_chipReg(const std::map<std::string, uint32_t> &regs,
                                    const std::string &name, uint32_t limit);

// Reads a HEX file and hands its text to load; an error of load is
// prefixed with the path.
bool sim_loadHexFileWith(
    const std::string &path,
    const std::function<bool(const std::string &text, std::string &error)> &load,
    std::string &error);

// A hexadecimal number of at most 8 digits, without prefix.
bool sim_parseHex(const std::string &text, uint32_t &value);
// The "lo-hi" ranges of a list separated by ","; answers false when one
// does not read.
bool sim_parseRanges(const std::string &text, std::vector<SimRange> &ranges);

#endif

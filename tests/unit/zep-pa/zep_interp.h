// A small ZEP machine for the outliner's tests: links relocatable objects
// (code sections one after the other, the relocation types the fixtures use)
// and runs a function, with only the instructions the fixtures use.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zeptest {

struct Machine {
  std::vector<uint16_t> code;               // word-addressed program memory
  std::map<std::string, uint32_t> symbols;  // global name -> byte address
  std::array<uint8_t, 32> r{};
  bool zero = false, carry = false;
  std::vector<uint8_t> ram = std::vector<uint8_t>(512, 0);
  uint32_t sp = 511;

  // Links the objects; data symbols that no object defines take the given
  // addresses.  Throws std::runtime_error on what it cannot link.
  void link(const std::vector<std::string> &paths,
            const std::map<std::string, uint32_t> &dataSymbols);
  // Runs the function from its symbol until it returns; false when it runs
  // away (an unknown instruction, or too many steps).
  bool call(const std::string &function, std::string &why);
};

}  // namespace zeptest

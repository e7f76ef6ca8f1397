// Models of ZEP code for the outliner's unit tests: code sections given as
// instruction words, laid out as the pass lays them out, with their function
// symbols and relocations.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pa/ProgramModel.h"

namespace zeptest {

struct CodeBuilder {
  pa::ProgramModel model;
  std::deque<std::vector<uint8_t>> contents;  // the section bytes stay alive
  uint32_t file = 1;
  uint32_t obj = 0;
  uint32_t nextSymbol = 1;
  uint32_t nextReloc = 0;

  pa::Symbol *function(uint32_t sec, const std::string &name, uint32_t value, uint32_t size,
                       bool ignored = false);
  // A non-function symbol (a section symbol, or a helper routine).
  pa::Symbol *label(uint32_t sec, const std::string &name, uint32_t value);
  pa::Relocation *relocation(uint32_t sec, uint32_t off, uint8_t type, pa::Symbol *symbol,
                             int32_t addend = 0);
  pa::Section &layOut(uint32_t sec, const std::vector<uint16_t> &words);
};

// The message of the tool's exception that the action raises; empty when it
// raises none.
std::string errorOf(const std::function<void()> &action);

// Runs the outlining pass over copies of the inputs (made below dir, kept);
// returns the copies' paths and, when asked, the rewritten ones.
std::vector<std::string> outline(const std::string &dir, const std::vector<std::string> &inputs,
                                 const std::vector<std::string> &archOptions,
                                 std::vector<std::string> *rewritten = nullptr,
                                 const std::vector<std::vector<std::string>> &removed = {});

}  // namespace zeptest

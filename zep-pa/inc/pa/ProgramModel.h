// The run's model of code: the symbol and relocation tables, every laid-out
// code section with its blocks, the VMA map and the functions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pa/Block.h"
#include "pa/Function.h"

namespace pa {

struct ProgramModel {
  ObjectTables tables;
  VMemMap map;
  FunctionMap functions;
  // per object, its laid-out code sections in order
  std::vector<std::vector<std::unique_ptr<Section>>> objects;
  uint32_t nextVma = 0;

  void beginObject() { objects.emplace_back(); }
  // Lays out one code section at the next VMA: places its symbols and
  // relocations, cuts it into blocks and makes its functions.
  Section &layOutSection(uint32_t file, uint32_t obj, uint32_t sec, const uint8_t *data,
                         uint32_t size);
};

// Makes the functions of a section's blocks that no function covers yet.
void LookupCreate(ProgramModel &model, Section &section);

class CodeOutliner;
// Hands every maximal run of eligible instructions of every enabled block to
// the repeat finder, object by object, section by section.
void feedRepeatFinder(const ProgramModel &model, CodeOutliner &outliner);

}  // namespace pa

// The edits that outlining makes: one inserted procedure per chosen
// candidate and one replacement by a call per occurrence.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pa/Address.h"
#include "pa/ObjectTables.h"

namespace pa {

struct InsertionEdit;

// One occurrence replaced by a call.
struct ReplacementEdit {
  InsertionEdit *insertion = nullptr;
  uint32_t vma = 0;
  uint32_t length = 0;  // bytes of the occurrence
  Address address;      // where the occurrence was read
  uint32_t shift = 0;   // bytes removed by the earlier replacements in its section
  std::vector<uint8_t> call;
  std::vector<Relocation *> relocations;  // those whose place lies inside the occurrence
};

// One outlined procedure.
struct InsertionEdit {
  uint32_t index = 0;  // its name is ".__pa__" and this number
  uint32_t file = 0, obj = 0, sec = 0;
  uint32_t reserved = 0;
  std::vector<uint8_t> body;  // the sequence, then the return
  std::vector<ReplacementEdit *> replacements;
};

struct OutlineEdits {
  std::vector<uint8_t> callEncoding;
  std::vector<uint8_t> returnEncoding;
  std::map<uint32_t, std::unique_ptr<ReplacementEdit>> replacements;  // by VMA
  std::vector<std::unique_ptr<InsertionEdit>> insertions;             // in creation order
};

}  // namespace pa

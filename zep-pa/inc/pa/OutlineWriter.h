// Applies the edits of all candidates file by file: the outlined procedures
// as new sections, calls in place of the occurrences, and the accumulated
// fixups; saves the rewritten objects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pa/FixupTable.h"
#include "pa/OutlineEdits.h"

namespace pa {

class ElfWriter;

class OutlineWriter {
 public:
  OutlineWriter(uint32_t callRelocationType, bool useRela, std::vector<std::string> paths,
                uint32_t codeType, uint32_t codeFlags, uint32_t codeAlign);
  void AddReplacementEdits(const std::vector<ReplacementEdit *> &edits);
  void AddInsertionEdits(const std::vector<InsertionEdit *> &edits);
  void AddFixups(const std::vector<FixupEntry> &fixups);
  // Rewrites every file that has replacements; returns their paths.
  std::vector<std::string> Apply();

 private:
  std::map<InsertionEdit *, uint32_t> ApplyInsertionEdits(ElfWriter &writer, uint32_t file);
  void ApplyFixups(ElfWriter &writer, uint32_t file);

  uint32_t callRelocationType_;
  bool useRela_;
  std::map<uint32_t, std::map<uint32_t, std::vector<FixupEntry>>> fixups_;
  std::map<uint32_t, std::map<uint32_t, std::map<uint32_t, std::vector<ReplacementEdit *>>>>
      replacements_;
  std::map<uint32_t, std::map<uint32_t, std::vector<InsertionEdit *>>> insertions_;
  std::vector<std::string> paths_;
  uint32_t codeType_, codeFlags_, codeAlign_;
  std::map<InsertionEdit *, std::string> names_;
};

}  // namespace pa

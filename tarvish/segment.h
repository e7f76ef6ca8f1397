// segment: the segments and data blocks of the debug model, and the pass
// that places every data block into a segment.
#ifndef ZV_TARVISH_SEGMENT_H
#define ZV_TARVISH_SEGMENT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "model.h"

struct DbgSegRange {
  DbgPsect *sr_psect = nullptr;
  uint32_t index = 0;  // index of the range in the psect's range list
};

struct DbgSegment {
  uint32_t number = 0;  // 1-based, normally the position in the segment list
  uint64_t linkAddress = 0;
  uint64_t loadAddress = 0;
  uint64_t size = 0;
  uint32_t flags = 0;  // PDB_ bits
  const char *name = nullptr;
  uint32_t delta = 1;
  uint32_t space = 0;
  std::shared_ptr<std::vector<DbgSegRange>> ranges;  // shared by narrowed pieces
  uint8_t fixed = 0;                                 // 1: never gathers psect ranges
};

struct DbgData {
  uint64_t address = 0;  // bytes
  uint64_t da_len = 0;
  std::vector<uint8_t> bytes;
  uint32_t da_seg = 0;  // 1-based segment number, 0 while unplaced
};

struct DbgSegmentState {
  std::vector<std::unique_ptr<DbgSegment>> segments;
  std::vector<std::unique_ptr<DbgData>> data;
  bool placed = false;      // the placement pass has run
  unsigned strayCount = 0;  // counter of "_stray_data_%u_" names
  DbgSegment *lastStray = nullptr;
};
extern DbgSegmentState dbg_segments;

// The segment's range list (never null once the segment is in the list).
std::vector<DbgSegRange> &segment_ranges(DbgSegment *segment);

void add_seg_internal(bool gather, const DbgSegment &templ);
void add_segment(const DbgSegment &templ);
void add_seg_range(DbgSegment *segment, DbgPsect *psect);
DbgData *add_data(uint64_t address, uint64_t length, const uint8_t *bytes, uint32_t segment);
void split_data(DbgData *block, int64_t n);
DbgSegment *segment_find(const char *name);
// The segment with the given 1-based number, or none.
DbgSegment *segment_by_number(uint32_t number);
uint32_t segment_for_address(uint64_t value, uint32_t number, uint64_t scale);
bool segment_in_code_space(const DbgSegment *segment);
bool segment_in_data_space(const DbgSegment *segment);
bool segment_in_eeprom_space(const DbgSegment *segment);
bool segment_in_code_space(uint32_t number);
bool segment_in_data_space(uint32_t number);
bool segment_in_eeprom_space(uint32_t number);
const char *unique_segment_name(const char *base);
void map_data_list_to_segments();

#endif

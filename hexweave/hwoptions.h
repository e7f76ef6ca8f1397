// hwoptions: hexweave's command line, its help page and the tables of
// requests (checksums, fills, masks, ...) its options fill.
#ifndef HEXWEAVE_HWOPTIONS_H
#define HEXWEAVE_HWOPTIONS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum HwFormat { HW_INHX8M, HW_INHX32, HW_INHX032 };

struct HwInput {
  std::string argument;  // as typed
  std::string name;      // the file name
  FILE *file = nullptr;
  unsigned records = 0;  // record counter
  uint32_t upper = 0;    // upper 16 address bits
  uint64_t start = 0;    // range of record addresses taken
  uint64_t end = 0;      // 0: no upper bound
  uint64_t offset = 0;
  bool forced = false;
};

enum HwCkState { HW_CK_PENDING, HW_CK_STORED, HW_CK_DROPPED };

struct HwChecksum {
  uint64_t start = 0, end = 0, dest = 0;
  uint64_t offset = 0;  // initial value
  unsigned width = 0;   // result bytes
  bool bigEndian = false;
  int algorithm = 1;
  uint64_t polynomial = 0;
  uint64_t trail = 0;
  unsigned trailLength = 0;
  unsigned wordWidth = 0;  // 0 or 2: reversed byte order within words
  bool skipOdd = false;    // "v"
  bool forced = false;
  HwCkState state = HW_CK_PENDING;
  std::vector<uint8_t> result;  // least significant first (a digest in its order)
};

struct HwFill {
  uint64_t start = 0, end = 0;
  std::vector<uint8_t> pattern;
  int64_t increment = 0;
  bool dataOnly = false;
  bool forced = false;
};

struct HwFind {
  uint64_t code = 0, mask = ~0ull;
  unsigned width = 0;
  uint64_t start = 0, end = 0;
  uint32_t align = 1;
  bool warn = false;
  std::string title = "opcode";
  bool remove = false;  // ,DELETE
  bool replace = false;
  uint64_t replacement = 0, replaceMask = ~0ull;
  struct Match {
    uint64_t address;
    uint64_t value;
  };
  std::vector<Match> matches;
};

struct HwSerial {
  uint64_t address = 0;
  uint32_t value = 0;
  unsigned bytes = 0;
  int64_t increment = 0;
  int64_t interval = 0;
  uint32_t repetitions = 1;
  bool forced = false;
};

struct HwString {
  uint64_t address = 0;
  std::string text;
  uint64_t trail = 0;
  unsigned trailLength = 0;
  bool packed = false;
  bool forced = false;
};

struct HwOptions {
  unsigned addressing = 1;  // A
  bool addressingGiven = false;
  HwFormat format = HW_INHX32;
  unsigned recordLength = 16;
  std::vector<uint64_t> breaks;
  bool slaGiven = false;
  uint32_t sla = 0;
  bool outputGiven = false;  // -O
  std::string output;        // empty after "-O" alone: no output
  std::string logFile;
  bool size = false;
  std::vector<HwInput> inputs;
  std::vector<HwChecksum> checksums;
  std::vector<HwFill> fills;
  std::vector<HwFind> finds;
  std::vector<HwSerial> serials;
  std::vector<HwString> strings;
  std::string programName = "hexweave";
};

extern HwOptions hw_opts;

// Limits of the request tables.
enum : unsigned {
  HW_MAX_CK = 3,
  HW_MAX_FILL = 64,
  HW_MAX_MASK = 64,
  HW_MAX_FIND = 3,
  HW_MAX_SERIAL = 4,
  HW_MAX_STRING = 4,
  HW_MAX_BREAK = 10,
  HW_MAX_PATTERN = 32,
};

// The pre-scan (--edf=, --zvdebug=, -addressing=) and then every argument
// in order; input files are opened as they are met.  May end the run (help,
// version, fatal messages).
void hw_readOptions(int argc, char **argv);

// One option or input argument (after the pre-scan); exposed for tests.
void hw_readArgument(const char *arg);

// The banner lines (messages 1030 and 1031).
void hw_banner(void);

#endif

// settings: the run settings of tarvish, set by the command line before any
// file is read and read by every reader and writer.
#ifndef ZV_TARVISH_SETTINGS_H
#define ZV_TARVISH_SETTINGS_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Most input files and output formats a run takes.
constexpr unsigned TARV_MAX_INPUTS = 127;
constexpr unsigned TARV_MAX_OUTPUTS = 127;
// Most further processor words of -P that are kept.
constexpr unsigned TARV_MAX_PROCESSOR_WORDS = 128;

struct TarvOutput {
  int format = 0;              // format number 1..7
  const char *name = nullptr;  // file name given after -O (interned), or none
};

struct TarvSettings {
  uint8_t verbosity = 0;                     // each -V adds 1, -C adds 1
  bool identifyOnly = false;                 // -C
  bool dump = false;                         // -D
  bool stripExtensions = false;              // -E alone
  bool fakeLocals = false;                   // -F (accepted, no effect)
  bool fakeRedefinitions = false;            // -K
  bool stripUnderscore = false;              // -M
  bool fakeAbsolute = false;                 // -A
  const char *processor = nullptr;           // first word of -P
  std::vector<const char *> processorWords;  // later words of -P
  int inputFormat = 0;                       // -I: 0 identifies every input
  std::vector<const char *> inputs;          // interned file names
  std::vector<TarvOutput> outputs;
  std::set<uint32_t> codeSpaces, dataSpaces, eepromSpaces;
  uint32_t codeDelta = 1;
  std::map<std::string, uint32_t> psectFlags;  // --psect-flags=: name -> PDB_ bits
  bool psectFlagsGiven = false;
  bool dwarfEnabled = true;
  std::string dwarfUseRanges = "never";
  std::string dwarfUseLoclists = "never";
  uint8_t dwarfAddrSize = 0;
  uint32_t fakeAbsSegment = 0;             // 1-based number of the $FAKE_ABS segment, 0 without -A
  std::vector<const char *> outputNames;   // files written so far, for the debug package
  const char *outputInProgress = nullptr;  // the output being written, removed when the run fails
};
extern TarvSettings tarv_settings;

#endif

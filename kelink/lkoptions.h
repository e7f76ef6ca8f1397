// lkoptions: the linker's command line: its option state, the parser of the
// option arguments and the linker's number syntax.
//
// Options come first: every argument that begins with "-", up to the first
// one that does not, is an option argument; that argument and all after it
// are input files.  An option argument may hold several one-letter flags in
// a row ("-FI"); a letter that takes a value takes the rest of the argument,
// never the next argument.
#ifndef ZV_LKOPTIONS_H
#define ZV_LKOPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

// Forms of the symbol file.
enum : int {
  SYMFILE_NONE = 0,
  SYMFILE_PLAIN = 1,     // -D<file>
  SYMFILE_EXTENDED = 2,  // -H<file>
  SYMFILE_CLASSES = 3,   // -H+<file>
};

// Forms of the call graph in the map (-Cs, -Cn, -Cf, -Cc).
enum : int {
  CALLGRAPH_SHORT = 0,
  CALLGRAPH_NONE = 1,
  CALLGRAPH_FULL = 2,
  CALLGRAPH_CRITICAL = 3,
};

// Orders of the map's symbol table (-N, -Ns, -Nc).
enum : int {
  MAPSORT_NAME = 0,
  MAPSORT_ADDRESS = 1,
  MAPSORT_SPACE = 2,
  MAPSORT_CLASS = 3,
};

// One --ms=<name>,<low>,<high>,<page> option: memory space n is the n-th.
struct MemSpaceOption {
  std::string name;
  uint32_t low = 0;
  uint32_t high = 0;  // one past the last address
  uint32_t page = 0;
};

struct LinkOptions {
  bool segmentedMap = false;        // -8
  int callGraph = CALLGRAPH_SHORT;  // -Cs -Cn -Cf -Cc
  bool image = false;               // -C<base>: a binary image instead of the linked object
  uint32_t imageBase = 0;
  int debugLevel = 0;        // -Debug
  bool symbolsOnly = false;  // -F
  bool segments = false;     // -G<spec>
  std::string segmentSpec;
  int symForm = SYMFILE_NONE;  // -D<file>, -H<file>, -H+<file>
  std::string symFile;
  bool undefinedWarn = false;      // -I
  bool noCallInfo = false;         // -K
  bool keepRelocs = false;         // -L
  bool keepSegmentRelocs = false;  // -LM
  bool map = false;                // -M<file>
  std::string mapFile;             // empty: standard output
  int mapSort = MAPSORT_NAME;      // -N
  bool outputGiven = false;        // -O<file>
  std::string output;
  std::vector<std::string> placements;  // -P<spec>, in order
  bool machineGiven = false;            // -Q<name>
  std::string machine;
  bool relocatable = false;  // -R
  bool strip = false;        // -S
  std::string product;       // -VER= fields
  std::string parenthesised;
  std::string release;
  std::string avmapFile;               // -V<file>
  int pageWidth = 80;                  // -W above 9
  bool stripLocals = false;            // -X
  bool stripGenerated = false;         // -Z
  bool noListings = false;             // --norlf
  std::vector<MemSpaceOption> spaces;  // --ms=
  bool tmf = false;                    // --tmf=<file>
  std::string tmfFile;
  int acfsm = 0;        // --acfsm=<n>
  std::string udfFile;  // --udf=<file>
};
extern LinkOptions lk_opt;

// Parses the option arguments of argv[1..]; returns the index of the first
// input file (argc when there is none).  Class, psect and -U options act on
// the symbol and psect tables at once, so those must be initialised first.
int opt_parse(int argc, char **argv);

// The linker's number syntax: "0x" prefix or "H" suffix hexadecimal, "O"
// or "Q" suffix octal, a "D" suffix or nothing decimal.  Reads from `p`,
// moves it past the number and gives its value (unsigned 32-bit); false for
// a bad number (then `p` is left where the number began).
bool number_parse(const char *&p, uint32_t &value);
// The whole text as one number.
bool number_parseAll(const char *text, uint32_t &value);

// The names compiled-generated labels have: one of "klfLSuh" followed by
// nothing but decimal digits (the letter alone too).
bool opt_isGeneratedName(const std::string &name);

#endif

// lkrfile: the reader of LINKORA linker scripts (extension "lkr").
//
// A script, already preprocessed, names memory regions (data banks, shared
// banks, the access bank and code pages) with their address ranges, maps
// sections to regions, and gives a stack, search paths and files.  lkr_read
// reads it into an LkrCommand.  One statement a line:
//
//   LIBPATH path[;path...]            FILES path path...
//   DATABANK|SHAREBANK|ACCESSBANK|CODEPAGE NAME=n START=expr END=expr
//            [PROTECTED] [FILL=expr]
//   SECTION NAME=s ROM=region | RAM=region
//   STACK SIZE=expr [RAM=region]
//   ERROR text                        INCLUDE text, LKRPATH text
//
// Keywords are upper case; numbers are decimal, 0x hexadecimal or hexadecimal
// with an "h" suffix, and expressions take + - * / in unsigned 64-bit
// arithmetic.  "//" starts a comment; a line "# n "file"" of the
// preprocessor sets the position of the messages.  Errors and warnings are
// messages without a number (a character no token starts with is message
// 1004, once a line); a syntax error ends the reading, and what was read
// before it stays.
#ifndef ZV_LKRFILE_H
#define ZV_LKRFILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum LkrRegionType : uint8_t {
  MEMR_DATABANK = 0,
  MEMR_SHAREBANK = 1,
  MEMR_ACCESSBANK = 2,
  MEMR_CODEPAGE = 3,  // the others are RAM regions
};

struct LkrSection;

struct LkrRange {
  uint64_t start = 0, end = 0;
  uint8_t protected_ = 0;
  uint8_t filled = 0;
  uint64_t fill = 0;
};

struct LkrRegion {
  const char *name = nullptr;  // string cache
  LkrRegionType type = MEMR_DATABANK;
  std::vector<LkrRange> ranges;        // in script order
  std::vector<LkrSection *> sections;  // the sections mapped to it
};

struct LkrSection {
  const char *name = nullptr;  // string cache
  LkrRegion *region = nullptr;
};

struct LkrFile {
  const char *name = nullptr;       // string cache
  std::vector<const char *> paths;  // the search paths when the file was read
};

struct LkrStack {
  uint64_t size = 0;
  LkrRegion *region = nullptr;  // a RAM region, or none
};

struct LkrCommand {
  const char *source = nullptr;  // the script's path (string cache)
  // Regions in the order of their first range: DATABANK, SHAREBANK and
  // ACCESSBANK regions, and CODEPAGE regions.
  std::vector<std::unique_ptr<LkrRegion>> ram_regions, rom_regions;
  std::vector<std::unique_ptr<LkrSection>> sections;  // in script order
  std::vector<LkrFile> cmds_files;
  std::vector<const char *> cmds_paths;  // in script order
  std::unique_ptr<LkrStack> stack;
};

// Reads the preprocessed script at `path` into a new LkrCommand (the caller
// owns it).  A file that cannot be opened prints "Can't open linker script
// (path)" and ends the program with status 1.
LkrCommand *lkr_read(const char *path);
void lkr_add_path(LkrCommand *cmd, const char *path);
void lkr_add_file(LkrCommand *cmd, const char *name);
// Adds a range to the region of that name (made with the type when it is
// new); a name known with another type is an error and nothing is added.
LkrRegion *lkr_add_region(LkrCommand *cmd, LkrRegionType type, const char *name, uint64_t start,
                          uint64_t end, bool isProtected, bool filled, uint64_t fill);
// Maps a section to a CODEPAGE region (rom) or a RAM region; none for an
// unknown region (an error).
LkrSection *lkr_add_section(LkrCommand *cmd, const char *section, const char *region, bool rom);
void lkr_set_stack(LkrCommand *cmd, uint64_t size, const char *ramRegion);
// "error in linker script: <text>", an error without a number.
void lkr_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The region of that name among the RAM or the CODEPAGE regions.
LkrRegion *lkr_find_region(const LkrCommand *cmd, const char *name, bool rom);
const char *lkr_region_type_name(LkrRegionType type);

#endif

// inputs: reading the whole program: the p-code files first, then the
// library scan, which reads the directories of the p-code libraries once
// and pulls in every module whose names the program still needs until a
// walk over the modules finds nothing more; afterwards the string literals
// are merged and the globals classified.
#include "cg_inputs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alert.h"
#include "fileutils.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_globals.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "mach.h"
#include "pcode.h"
#include "pragma.h"
#include "records.h"

CgInputState cg_inputs;

namespace {

struct FileCloser {
  void operator()(FILE *f) const {
    if (f != nullptr) fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

const char *extensionOf(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot != nullptr ? dot : "";
}

bool isLibraryName(const char *name) {
  const char *ext = extensionOf(name);
  return strcmp(ext, ".lpp") == 0 || strcmp(ext, ".a") == 0 || mach_isLegacyLib(name);
}

// One input read inside a block level of its own.
void parseInput(PcodeInput *in) {
  ++pcode_reader.moduleNumber;
  levelPush();
  readPcode(in);
  levelPop();
  stringsEndInput();
}

void readOneInput(FILE *stream) {
  PcodeInput in = pcodeFileInput(stream);
  parseInput(&in);
}

// Reading a library directory; every short read is the fatal end of file.
struct DirReader {
  FILE *f;
  uint32_t counted = 0;

  void truncated() { alert_msg(msg::unexpected_end_of_file); }
  bool bytes(uint8_t *out, size_t n) {
    if (fread(out, 1, n, f) == n) return true;
    truncated();
    return false;
  }
  bool text(std::string *out) {
    out->clear();
    for (;;) {
      int c = getc(f);
      if (c == EOF) {
        truncated();
        return false;
      }
      if (c == 0) return true;
      out->push_back(static_cast<char>(c));
    }
  }
};

uint32_t le16(const uint8_t *p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool isPcodeModule(const std::string &name) {
  return name.size() >= 4 && cache_endsWithNoCase(name.c_str(), ".vem");
}

// Phase 1 for one library: its p-code modules appended to `modules`.
void readDirectory(const char *library, uint32_t number, std::vector<LibModule> &modules) {
  // A library that cannot be opened is reported, not taken for one that
  // holds no p-code.
  File f(fopen(library, "rb"));
  if (!f) {
    if (!cg_run.featurePass) alert_msg(msg::can_t_open_file_140, "library", library);
    return;
  }
  cg_inputs.currentLibrary = number;
  DirReader r{f.get()};
  uint8_t header[4];
  if (!r.bytes(header, sizeof header)) return;
  uint32_t dirLength = le16(header), count = le16(header + 2);
  size_t first = modules.size();
  uint64_t offset = 0;
  for (uint32_t m = 0; m < count; ++m) {
    uint8_t entry[12];
    if (!r.bytes(entry, sizeof entry)) return;
    uint32_t symbols = le16(entry + 2);
    uint64_t size = le32(entry + 4);
    std::string name;
    if (!r.text(&name)) return;
    r.counted += 13 + static_cast<uint32_t>(name.size());
    LibModule module{};
    module.m_library = cache_string(library);
    module.m_name = cache_string(name.c_str());
    module.m_libnum = number;
    module.m_offset = offset;
    module.m_size = size;
    for (uint32_t s = 0; s < symbols; ++s) {
      uint8_t kind;
      std::string symbol;
      if (!r.bytes(&kind, 1) || !r.text(&symbol)) return;
      r.counted += 2 + static_cast<uint32_t>(symbol.size());
      if (kind == 0) module.m_names.push_back(cache_string(symbol.c_str()));
    }
    offset += size;
    if (isPcodeModule(name)) modules.push_back(std::move(module));
  }
  DB_ASSERT(r.counted == dirLength);
  // The directory is read before the kind of the library is asked for: a
  // truncated directory is reported, not taken for a library without
  // p-code.
  if (fileid_is_library(library) < 2) {
    modules.resize(first);
    return;
  }
  for (size_t i = first; i < modules.size(); ++i) modules[i].m_offset += dirLength + 4;
}

bool isRootName(const char *name) { return strncmp(name, "$root$", 6) == 0; }

bool knownRoot(const char *name) {
  for (uint32_t i = 0; i < vec_size(cg_inputs.lib_roots); ++i)
    if (vec_elementAt(cg_inputs.lib_roots, i) == name) return true;
  return false;
}

// Whether a module is wanted now; a new root name is recorded.
bool moduleWanted(const LibModule &m, LibWantedFunc wanted) {
  bool want = false;
  for (const char *name : m.m_names) {
    if (isRootName(name)) {
      if (knownRoot(name)) continue;
      vec_add(cg_inputs.lib_roots, name);
      ZVDEBUG_TRACEF("\tadd to lib_roots");
      if (!m.m_scanned) want = true;
    } else if (!want && wanted(name)) {
      ZVDEBUG_TRACEF("\tdo_lib_sym=TRUE (%s)", name);
      want = true;
    }
  }
  return want;
}

}  // namespace

// ---------------------------------------------------------------------------

void readInputs(const char *const *names) {
  globalsInit();
  if (cg_strings.string_list == nullptr) cg_strings.string_list = vec_new();
  if (cg_strings.merged_list == nullptr) cg_strings.merged_list = vec_new();
  if (pcode_reader.function_list == nullptr) pcode_reader.function_list = vec_new();
  if (cg_pragma.attrKinds == nullptr)
    cg_pragma.attrKinds = hash_new(101, hash_string, hash_stringCompare);
  if (cg_pragma.attrInstances == nullptr)
    cg_pragma.attrInstances = hash_new(101, hash_string, hash_stringCompare);
  if (pcode_reader.noProtoFuncs == nullptr)
    pcode_reader.noProtoFuncs = hash_new(13, hash_string, hash_stringCompare);
  if (cg_inputs.library_list == nullptr) cg_inputs.library_list = vec_new();
  if (cg_inputs.lib_roots == nullptr) cg_inputs.lib_roots = vec_new();

  if (names == nullptr) {
    ++cg_inputs.inputFileNumber;
    readOneInput(stdin);
  } else {
    for (const char *const *n = names; *n != nullptr; ++n)
      if (isLibraryName(*n)) ++cg_inputs.libraryInputs;
    for (const char *const *n = names; *n != nullptr; ++n) {
      if (isLibraryName(*n)) {
        vec_add(cg_inputs.library_list, cache_string(*n));
        continue;
      }
      ++cg_inputs.inputFileNumber;
      pcode_reader.libraryCode = false;
      File f(fopen(*n, "rb"));
      if (!f) {
        alert_msg(msg::can_t_open_file_140, "intermediate", *n);
        continue;
      }
      readOneInput(f.get());
    }
  }
  pcode_reader.libraryCode = true;
  libScan(cg_inputs.library_list, libWanted, libParseModule);
  pcode_reader.libraryCode = false;
  cg_strings.labelBase = 0;
  pcode_reader.moduleNumber = 0;
  mergeStrings();
  classifyGlobals();
}

void libScan(vector *libraries, LibWantedFunc wanted, LibParseFunc parse) {
  std::vector<LibModule> modules;
  for (uint32_t i = 0; libraries != nullptr && i < vec_size(libraries); ++i)
    readDirectory(static_cast<const char *>(vec_elementAt(libraries, i)), i + 1, modules);
  cg_inputs.currentLibrary = 0;
  if (cg_inputs.lib_roots == nullptr) cg_inputs.lib_roots = vec_new();

  File open;
  const char *openName = nullptr;
  for (bool again = true; again;) {
    again = false;
    for (LibModule &m : modules) {
      cg_inputs.currentLibrary = m.m_libnum;
      ZVDEBUG_TRACEF("module = %s (scanned=%d)", m.m_name, m.m_scanned);
      if (m.m_scanned || !moduleWanted(m, wanted)) continue;
      // A module is parsed once: a name its directory lists but its body
      // does not define stays wanted, and must not pull it in again.
      m.m_scanned = 1;
      if (openName != m.m_library) {
        open.reset(fopen(m.m_library, "rb"));
        openName = m.m_library;
      }
      if (!open) {
        if (!cg_run.featurePass) alert_msg(msg::can_t_open_file_140, "library", m.m_library);
        openName = nullptr;
        continue;
      }
      ZVDEBUG_TRACEF("Process Module:%s", m.m_name);
      if (fseek(open.get(), static_cast<long>(m.m_offset), SEEK_SET) != 0) {
        alert_msg(msg::unexpected_end_of_file);
        continue;
      }
      PcodeInput in{};
      in.stream = open.get();
      in.left = static_cast<int64_t>(m.m_size);
      in.descramble = 1;
      in.counter = 0;
      parse(&in);
      again = true;
      break;
    }
  }
  cg_inputs.currentLibrary = 0;
}

bool libWanted(const char *name) {
  CgSymbol *sym = symFind(name);
  if (sym != nullptr) {
    sym->s_flags |= SF_LIBSCAN;
    return (sym->s_flags & SF_EXTERN) != 0;
  }
  return cg_pragma.asmNames != nullptr && hash_haskey(cg_pragma.asmNames, name);
}

void libParseModule(PcodeInput *in) { parseInput(in); }

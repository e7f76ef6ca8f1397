/*
 * Reads, rewrites and unpacks library files, laid out as a four-byte header, a directory of
 * entries with their symbols, then the module bodies in the same order, with little-endian
 * numbers. Two streams on the old file, dirReader and bodyReader, move forward together, and the
 * consumed flags of the current entry tell lv_skipRest what is still to be stepped over. A rewrite
 * calls open_library, open_body_reader and create_temp_library, writes the entries, calls
 * rewind_library, writes the bodies and ends with finish_library. Open files and pending outputs
 * are kept in libvor, so that lv_cleanup can undo them wherever a run fails.
 */
#include "library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "alert.h"
#include "fileutils.h"
#include "msgids.h"
#include "osdep.h"
#include "pcodescramble.h"
#include "scan.h"
#include "sigclean.h"
#include "zvdebug.h"

// State of the one run in this process. A non-null temp or extractFile means an unfinished output
// that lv_cleanup will remove, so each must be cleared once its output is complete or handed over.
LibvorState libvor;

// ---------------------------------------------------------------------------
// Messages and the end of a run

void lv_cleanup(int status) {
  (void)status;
  // Pointers are cleared as their files are closed, so a second call finds nothing left to
  // release.
  if (libvor.dirReader) std::fclose(libvor.dirReader);
  if (libvor.bodyReader) std::fclose(libvor.bodyReader);
  libvor.dirReader = libvor.bodyReader = nullptr;
  if (libvor.temp) {
    // The unfinished library goes to the debug package first, because the discard that follows
    // removes it. The discard also takes over the stream, which is why temp is not closed here.
    if (!libvor.replacement.path.empty()) zvdebug_packageAddFile(libvor.replacement.path.c_str());
    osdep_discardBeside(libvor.temp, libvor.replacement);
    libvor.temp = nullptr;
    libvor.replacement = {};
  }
  if (libvor.extractFile) {
    std::fclose(libvor.extractFile);
    libvor.extractFile = nullptr;
    // The partial file is removed while its name is still registered for removal on a signal, and
    // only then is the registration dropped.
    osdep_removeOutput(libvor.extractName.c_str());
    osdep_keepOnSignal(libvor.extractName.c_str());
    libvor.extractName.clear();
  }
  zvdebug_finish();
}

void lv_end(int status) {
  // Outputs are dealt with before the hook runs and the process exits, so callers of lv_end and
  // lv_fail need no code for the path after the call.
  lv_cleanup(status);
  if (libvor.endHook) libvor.endHook(status);
  std::fflush(stdout);
  std::exit(status);
}

namespace {

// One line of the librarian's own on standard error, after the listing
// written so far.
void errorLine(const char *ending, const char *format, va_list ap) {
  std::fflush(stdout);
  std::vfprintf(stderr, format, ap);
  std::fputs(ending, stderr);
}

}  // namespace

void lv_fail(int status, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  errorLine("\n", format, ap);
  va_end(ap);
  lv_end(status);
}

void lv_formatError(const std::string &file, const char *reason) {
  lv_fail(LV_FORMAT_ERROR, "Bad object code format: %s: %s", file.c_str(), reason);
}

void lv_warning(const char *format, ...) {
  // Both -w and -q silence warnings. Errors through lv_fail are printed regardless.
  if (libvor.noWarnings || libvor.quiet) return;
  va_list ap;
  va_start(ap, format);
  errorLine(" (warning)\n", format, ap);
  va_end(ap);
}

void lv_noSuchModule(const std::string &name) {
  // Counted before the quiet test, so with -q the exit status still tells of the missing module.
  ++libvor.moduleErrors;
  if (libvor.quiet) return;
  std::fflush(stdout);
  std::fprintf(stderr, "no such module: %s\n", name.c_str());
}

// ---------------------------------------------------------------------------
// Low-level reading and writing

namespace {

const char *const kEof = "unexpected end of file";

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t *p) {
  // The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 does not
  // fit a signed int. Bytes 78 56 34 12 give 0x12345678.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Stores just the low 16 bits, so callers must have checked the range first.
void put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes to the new library; a short write ends the run.
void writeTemp(const void *bytes, size_t count) {
  if (count && std::fwrite(bytes, 1, count, libvor.temp) != count)
    lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "temp");
}

// A NUL-terminated name from a reader, at most `max` characters; false at
// the end of the file before the NUL.  A longer name is a format error of
// `file`.
bool readName(FILE *in, std::string &out, size_t max, const std::string &file, const char *what) {
  out.clear();
  for (;;) {
    int c = std::getc(in);
    if (c == EOF) return false;
    if (c == 0) return true;
    // Tested before the append, so a name of exactly max characters is accepted if its NUL comes
    // next.
    if (out.size() == max) lv_formatError(file, what);
    out += static_cast<char>(c);
  }
}

// Steps over a NUL-terminated name; false at the end of the file.
bool skipName(FILE *in) {
  for (;;) {
    int c = std::getc(in);
    if (c == EOF) return false;
    if (c == 0) return true;
  }
}

// Copies `count` bytes from `in` to the new library in blocks; false when
// `in` ends first.  `scrambler` (may be NULL) scrambles them on the way.
bool copyToTemp(FILE *in, uint64_t count, LvScrambler *scrambler) {
  uint8_t block[LV_COPY_BLOCK];
  while (count > 0) {
    size_t want = count < sizeof block ? static_cast<size_t>(count) : sizeof block;
    size_t got = std::fread(block, 1, want, in);
    // The scrambler's state carries over from block to block, so the block size has no effect on
    // the result.
    if (scrambler) lv_scramble(*scrambler, block, got);
    writeTemp(block, got);
    // The bytes that were read have already been written, so after false the new library is
    // incomplete and the caller must end the run.
    if (got < want) return false;
    count -= got;
  }
  return true;
}

bool skipBytes(FILE *in, uint64_t count) {
  while (count > 0) {
    // fseek takes a long, so larger counts go in several steps. Seeking past the end of a file
    // succeeds, so a truncated library is noticed at the next read and not here.
    long step = count > LONG_MAX ? LONG_MAX : static_cast<long>(count);
    if (std::fseek(in, step, SEEK_CUR) != 0) return false;
    count -= static_cast<uint64_t>(step);
  }
  return true;
}

// Counts one more entry of `size` bytes in the new directory; the header
// holds 16 bits for the count and the size.
void countNewEntry(uint32_t size) {
  if (libvor.newCount >= LV_MAX_U16)
    lv_fail(LV_FORMAT_ERROR, "Too many modules for %s", libvor.libraryName.c_str());
  // Compared by subtraction so that the sum cannot wrap. With 65000 bytes used of 65535, an entry
  // of 600 exceeds the 535 left and ends the run.
  if (size > LV_MAX_U16 - libvor.newDirectorySize)
    lv_fail(LV_FORMAT_ERROR, "Directory of %s too large", libvor.libraryName.c_str());
  ++libvor.newCount;
  libvor.newDirectorySize += size;
}

// An existing ".a" library that holds p-code modules (alone or beside
// object modules).
bool holdsPcode(const std::string &name) {
  file_id id = fileid(name.c_str());
  return id == FID_LIB_PCODE || id == FID_LIB_MIXED;
}

}  // namespace

bool lv_endsWith(const std::string &name, const char *suffix) {
  size_t n = std::strlen(suffix);
  // The length test must come first: for a shorter name, size() - n would wrap and compare would
  // throw.
  return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

void lv_scramble(LvScrambler &state, uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Everything up to and including the first newline stays readable: of "ab\ncd" only c and d
    // are scrambled. The counter starts with the first byte after it.
    if (!state.headerDone) {
      if (bytes[i] == '\n') state.headerDone = true;
      continue;
    }
    bytes[i] = pcodeScrambleByte(bytes[i], &state.counter);
  }
}

// ---------------------------------------------------------------------------
// The library operations

void open_library(const std::string &name, bool mayCreate) {
  libvor.libraryName = name;
  // Taken once, so all modules replaced in one run carry the same stamp and are listed under one
  // date.
  libvor.timeStamp = static_cast<uint32_t>(std::time(nullptr));
  bool exists = osdep_exists(name.c_str());
  if (lv_endsWith(name, ".lpp"))
    libvor.pcode = true;
  else if (lv_endsWith(name, ".a"))
    libvor.pcode = libvor.pcodeInputs || (exists && holdsPcode(name));

  libvor.dirReader = std::fopen(name.c_str(), "rb");
  // errno is tested right after fopen, so no other call may come between them.
  if (!libvor.dirReader) {
    // Only a library that is not there starts empty: one that exists but
    // cannot be read must not be replaced by a library without its modules.
    if (!mayCreate || errno != ENOENT) lv_fail(LV_CANT_OPEN, "Can't open %s", name.c_str());
    // dirReader stays null for a new library, and open_body_reader, rewind_library and
    // finish_library test for that.
    libvor.oldCount = libvor.oldDirectorySize = 0;
    if (!lv_endsWith(name, ".lib") && !lv_endsWith(name, ".lpp") && !lv_endsWith(name, ".a"))
      lv_warning("library file names should have .lib, .lpp or .a extension: %s", name.c_str());
    return;
  }
  zvdebug_packageAddFile(name.c_str());
  FILE *in = libvor.dirReader;
  uint8_t header[4];
  if (std::fread(header, 1, sizeof header, in) != sizeof header)
    alert_fatal(msg::unexpected_end_of_file);
  libvor.oldCount = le16(header + 2);
  // The directory size is measured, never taken from the header.
  uint64_t size = 0;
  // Bodies start where the directory ends, so it is walked once to find that point. With a 12-byte
  // fixed part, an entry "a.obj" with the one symbol "_main" takes 12 + 6 + 7 = 25 bytes, and the
  // first body is at 4 + 25 = 29.
  for (uint32_t m = 0; m < libvor.oldCount; ++m) {
    uint8_t fixed[LV_ENTRY_FIXED];
    if (std::fread(fixed, 1, sizeof fixed, in) != sizeof fixed)
      alert_fatal(msg::unexpected_end_of_file);
    long start = std::ftell(in);
    if (!skipName(in)) alert_fatal(msg::unexpected_end_of_file);
    size += LV_ENTRY_FIXED + static_cast<uint64_t>(std::ftell(in) - start);
    uint32_t symbols = le16(fixed + 2);
    for (uint32_t s = 0; s < symbols; ++s) {
      start = std::ftell(in);
      if (std::getc(in) == EOF || !skipName(in)) alert_fatal(msg::unexpected_end_of_file);
      size += static_cast<uint64_t>(std::ftell(in) - start);
    }
  }
  // The sum is kept in 64 bits and checked before it is narrowed.
  if (size > UINT32_MAX) lv_formatError(name, "directory too large");
  libvor.oldDirectorySize = static_cast<uint32_t>(size);
  // Leaves dirReader just after the header, where lv_readEntry expects the first entry.
  if (std::fseek(in, 4, SEEK_SET) != 0) lv_fail(LV_SEEK_ERROR, "Seek error on %s", name.c_str());
}

void open_body_reader() {
  // A library about to be created has no bodies to read. Otherwise open_library must have run, as
  // the start of the bodies depends on oldDirectorySize.
  if (!libvor.dirReader) return;
  const char *name = libvor.libraryName.c_str();
  libvor.bodyReader = std::fopen(name, "rb");
  if (!libvor.bodyReader) lv_fail(LV_CANT_OPEN, "Can't open %s", name);
  if (std::fseek(libvor.bodyReader, 4 + static_cast<long>(libvor.oldDirectorySize), SEEK_SET) != 0)
    lv_fail(LV_CANT_OPEN, "Can't open %s", name);
}

void create_temp_library() {
  int fd = osdep_createBeside(libvor.libraryName.c_str(), "libvor", &libvor.replacement);
  if (fd < 0) lv_fail(LV_CANT_OPEN, "Can't open %s", libvor.replacement.path.c_str());
  libvor.temp = fdopen(fd, "wb");
  if (!libvor.temp) {
    // fdopen takes over the descriptor only when it succeeds, so here it must be closed by hand
    // and the new file discarded.
    close(fd);
    osdep_discardBeside(nullptr, libvor.replacement);
    lv_fail(LV_CANT_OPEN, "Can't open %s", libvor.libraryName.c_str());
  }
  // The header is written last, once the counts are known.
  uint8_t header[4] = {};
  // Zeros hold the header's place, so that entries start at offset 4.
  writeTemp(header, sizeof header);
  libvor.newCount = libvor.newDirectorySize = 0;
}

void rewind_library() {
  // Last stop before bodies are written: with any module error the run ends here, lv_end discards
  // the new file and the old library stays.
  if (libvor.moduleErrors) lv_end(LV_MODULE_ERROR_BEFORE_REWRITE);
  const char *name = libvor.libraryName.c_str();
  if (libvor.dirReader && std::fseek(libvor.dirReader, 4, SEEK_SET) != 0)
    lv_fail(LV_SEEK_ERROR, "Seek error on %s", name);
  if (libvor.bodyReader &&
      std::fseek(libvor.bodyReader, 4 + static_cast<long>(libvor.oldDirectorySize), SEEK_SET) != 0)
    lv_fail(LV_SEEK_ERROR, "Seek error on %s", name);
}

void lv_readEntry() {
  FILE *in = libvor.dirReader;
  uint8_t fixed[LV_ENTRY_FIXED];
  if (std::fread(fixed, 1, sizeof fixed, in) != sizeof fixed)
    lv_formatError(libvor.libraryName, kEof);
  LvEntry &e = libvor.entry;
  e.symbolListSize = le16(fixed);
  e.symbolCount = le16(fixed + 2);
  e.moduleSize = le32(fixed + 4);
  e.timeStamp = le32(fixed + 8);
  if (!readName(in, e.name, LV_MODULE_NAME_MAX, libvor.libraryName, "module name too long"))
    lv_formatError(libvor.libraryName, kEof);
  // Clears the flags for the new entry. dirReader now stands at its first symbol.
  e.symbolsConsumed = e.bodyConsumed = false;
}

void lv_readSymbol(LvSymbol &symbol) {
  FILE *in = libvor.dirReader;
  // Kept as an int so that the byte 255 is not mistaken for EOF.
  int kind = std::getc(in);
  if (kind == EOF ||
      !readName(in, symbol.name, LV_SYMBOL_NAME_MAX, libvor.libraryName, "symbol name too long"))
    lv_formatError(libvor.libraryName, kEof);
  symbol.kind = static_cast<uint8_t>(kind);
}

void lv_skipRest() {
  const char *name = libvor.libraryName.c_str();
  LvEntry &e = libvor.entry;
  // Each flag stands for a whole symbol list or body, so it may be set only after all its bytes
  // were read. Otherwise the two readers would drift onto different modules.
  if (!e.symbolsConsumed && !skipBytes(libvor.dirReader, e.symbolListSize))
    lv_fail(LV_SEEK_ERROR, "Seek error on %s", name);
  if (libvor.bodyReader && !e.bodyConsumed && !skipBytes(libvor.bodyReader, e.moduleSize))
    lv_fail(LV_SEEK_ERROR, "Seek error on %s", name);
}

void copy_directory_entry() {
  LvEntry &e = libvor.entry;
  uint8_t fixed[LV_ENTRY_FIXED];
  put16(fixed, e.symbolListSize);
  put16(fixed + 2, e.symbolCount);
  put32(fixed + 4, e.moduleSize);
  put32(fixed + 8, e.timeStamp);
  // Counted before writing, so a full directory ends the run before any part of this entry is
  // written. The 1 is the name's NUL.
  countNewEntry(static_cast<uint32_t>(LV_ENTRY_FIXED + e.name.size() + 1 + e.symbolListSize));
  writeTemp(fixed, sizeof fixed);
  writeTemp(e.name.c_str(), e.name.size() + 1);
  if (!copyToTemp(libvor.dirReader, e.symbolListSize, nullptr))
    lv_formatError(libvor.libraryName, kEof);
  // Without this, lv_skipRest would step over the list a second time and land inside a later
  // entry.
  e.symbolsConsumed = true;
}

void copy_module_body() {
  // A body cut short would make the new library's offsets wrong for every
  // module after it.
  if (!copyToTemp(libvor.bodyReader, libvor.entry.moduleSize, nullptr))
    lv_formatError(libvor.libraryName, kEof);
  libvor.entry.bodyConsumed = true;
}

void write_directory_entry(const std::string &name, size_t index) {
  LvListed &module = libvor.listed[index];
  // The scan also fills libvor.symbols, used below. The size is kept in the list because
  // copy_module_in later copies exactly that many bytes.
  uint32_t size = scan_object_module(module.name);
  module.size = size;
  std::string stored = libvor.baseNames ? osdep_basename(module.name.c_str()) : name;
  if (stored.size() > LV_MODULE_NAME_MAX)
    lv_fail(LV_FORMAT_ERROR, "Module name too long: %s", stored.c_str());
  uint64_t listSize = 0;
  // The 2 covers the kind byte and the NUL: "_main" takes 7 bytes. As each symbol takes at least
  // 2, a list within 16 bits also keeps the symbol count within 16 bits.
  for (const LvSymbol &s : libvor.symbols) listSize += s.name.size() + 2;
  if (listSize > LV_MAX_U16)
    lv_fail(LV_FORMAT_ERROR, "Too many symbols in %s", module.name.c_str());
  countNewEntry(static_cast<uint32_t>(LV_ENTRY_FIXED + stored.size() + 1 + listSize));
  uint8_t fixed[LV_ENTRY_FIXED];
  put16(fixed, static_cast<uint32_t>(listSize));
  put16(fixed + 2, static_cast<uint32_t>(libvor.symbols.size()));
  put32(fixed + 4, size);
  put32(fixed + 8, libvor.timeStamp);
  writeTemp(fixed, sizeof fixed);
  writeTemp(stored.c_str(), stored.size() + 1);
  for (const LvSymbol &s : libvor.symbols) {
    writeTemp(&s.kind, 1);
    writeTemp(s.name.c_str(), s.name.size() + 1);
  }
}

const std::string &lv_readPath(const std::string &name) {
  // The input check runs once per name, and later calls return the stored path. path starts as the
  // name itself, in case the check leaves it alone.
  auto known = libvor.readPaths.find(name);
  if (known != libvor.readPaths.end()) return known->second;
  const char *path = name.c_str();
  if (osdep_checkInput(name.c_str(), OSDEP_MAX_INPUT, &path) == OSDEP_INPUT_TOO_LARGE) {
    char reason[64];
    std::snprintf(reason, sizeof reason, "larger than %u MB, more than this program reads",
                  OSDEP_MAX_INPUT >> 20);
    lv_formatError(name, reason);
  }
  return libvor.readPaths[name] = path;
}

void copy_module_in(size_t index) {
  const LvListed &module = libvor.listed[index];
  const char *path = lv_readPath(module.name).c_str();
  FILE *in = std::fopen(path, "rb");
  if (!in) lv_fail(LV_CANT_OPEN, "Can't open %s", module.name.c_str());
  LvScrambler scrambler;
  // Scrambling applies just to p-code libraries, and valid object modules in them go in unchanged.
  // The FID_MISSING bit is masked off so that it cannot upset the comparison.
  bool scramble = libvor.pcode && (fileid(path) & ~FID_MISSING) != FID_OBJ_VALID;
  // Copies the scanned size even if the file has grown since, so the body agrees with the entry
  // already written.
  bool complete = copyToTemp(in, module.size, scramble ? &scrambler : nullptr);
  std::fclose(in);
  zvdebug_packageAddFile(module.name.c_str());
  // The file changed after it was scanned.
  if (!complete) lv_formatError(module.name, kEof);
}

bool lv_safeExtractName(const std::string &name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    // Whole segments are compared: "sub/../x.obj" is refused, while "a..b/x.obj" passes. The test
    // looks only at the text of the name, not at the file system.
    size_t end = name.find('/', start);
    std::string segment = name.substr(start, end == std::string::npos ? end : end - start);
    if (segment == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

void extract_module(const std::string &name) {
  // A module named like the library would empty the library being read.
  if (osdep_sameFile(name.c_str(), libvor.libraryName.c_str()))
    alert_fatal(msg::can_t_write_file_it_is, "output", name.c_str());
  // Registered from before it exists, so that an interrupt never leaves
  // half a module.
  libvor.extractFile = osdep_createOutput(name.c_str(), "wb");
  if (!libvor.extractFile) lv_fail(LV_CANT_OPEN, "Can't open %s", name.c_str());
  // Set once the file is open, because lv_cleanup uses extractFile to decide whether there is a
  // file of this name to remove.
  libvor.extractName = name;
  uint8_t block[LV_COPY_BLOCK];
  uint32_t left = libvor.entry.moduleSize;
  while (left > 0) {
    size_t want = left < sizeof block ? left : sizeof block;
    size_t got = std::fread(block, 1, want, libvor.bodyReader);
    if (got && std::fwrite(block, 1, got, libvor.extractFile) != got)
      lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "output");
    if (got < want) lv_formatError(libvor.libraryName, kEof);
    left -= static_cast<uint32_t>(got);
  }
  FILE *f = libvor.extractFile;
  // Cleared before fclose, since the stream is gone even when closing fails and lv_cleanup must
  // not close it again. The failure branch therefore removes the file itself.
  libvor.extractFile = nullptr;
  if (std::fclose(f) != 0) {
    osdep_removeOutput(name.c_str());
    osdep_keepOnSignal(name.c_str());
    libvor.extractName.clear();
    lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "output");
  }
  // The module is complete, so an interrupt from now on must leave it in place.
  osdep_keepOnSignal(name.c_str());
  libvor.extractName.clear();
  libvor.entry.bodyConsumed = true;
}

void finish_library() {
  if (libvor.dirReader) std::fclose(libvor.dirReader);
  if (libvor.bodyReader) std::fclose(libvor.bodyReader);
  libvor.dirReader = libvor.bodyReader = nullptr;

  uint8_t header[4];
  // Size first, count second, matching open_library, which reads the count at offset 2.
  // countNewEntry has kept both within 16 bits.
  put16(header, libvor.newDirectorySize);
  put16(header + 2, libvor.newCount);
  FILE *out = libvor.temp;
  if (std::fflush(out) != 0 || std::fseek(out, 0, SEEK_SET) != 0)
    lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "temp");
  writeTemp(header, sizeof header);
  // fwrite may only have filled the buffer, so the header is flushed and checked before the old
  // library is given up.
  if (std::fflush(out) != 0) lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "temp");
  // The complete new library takes the old one's place in one step.
  libvor.temp = nullptr;
  // temp is already null because this call takes over the stream. On failure replacement is
  // cleared too, so lv_cleanup does not discard it a second time.
  if (osdep_finishBeside(out, libvor.replacement) != 0) {
    libvor.replacement = {};
    lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "output");
  }
  libvor.replacement = {};
}

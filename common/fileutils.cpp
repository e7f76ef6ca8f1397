// fileutils: the kind of a file from its extension and contents, the
// content probes (p-code marker line, object records, library directory,
// ELF header), the extension-list test and the file copy.
#include "fileutils.h"

#include "osdep.h"
#include "stringcache.h"
#include "alert.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Classifies files by joining the extension with probes of the contents, giving a file_id bit
// mask. fileid() dispatches on the extension and falls back on scan(), which tries the p-code
// marker, object records, ELF header and library directory in turn. Probes taking a path open and
// close the file themselves; those taking a stream read from its current position and leave it
// moved, so trying two on one stream needs a seek between them. getrec() leaves the latest record
// type in a shared static.
const char *const kRecordNames[] = {
    "Unknown",  "TEXT",     "PSECT",      "RELOC",    "SYM",      "START",     "END",
    "IDENT",    "XPSECT",   "SEGMENT",    "XSYM",     "SIGNAT",   "FNINFO",    "FNCONF",
    "SEGSTART", "PSECTLIM", "LISTRELOC",  "LR_TEXT",  "LR_RELOC", "COND_EXPR", "DABS",
    "Unknown",  "FNALIGN",  "PSECTBOUND", "RECRANGE",
};

const char kMarker[] = "MORVEN Software Intermediate Code";

// Set by getrec as soon as a header is read, so it also holds the type of a record that was then
// rejected.
int lastRecordType = 0;

// The text after the last "." of the whole path, or NULL.
const char *extensionOf(const char *path) {
  // The result points into `path`. A path ending in a dot gives an empty string, not null.
  const char *dot = path ? strrchr(path, '.') : nullptr;
  return dot ? dot + 1 : nullptr;
}

bool vemMarkerAt(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  bool r = fileid_is_vem_fp(f);
  fclose(f);
  return r;
}

bool objectAt(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  bool r = fileid_is_obj_fp(f);
  fclose(f);
  return r;
}

struct Module {
  const char *name;
  uint32_t offset;  // sum of the sizes of the modules before it
};

uint32_t le16(const unsigned char *p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char *p) {
  // The casts come before the shifts because a byte of 128 or more shifted by 24 would overflow a
  // signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kind tests

bool fileid_is_asm_fid(file_id id) {
  // After masking, the value must equal one of the four kinds exactly, whereas fileid_is_c_fid
  // accepts any overlap with FID_C.
  file_id v = id & 0x4000e0020dull;
  return v == FID_AS || v == FID_ASM_SRC || v == FID_S || v == FID_SX;
}

bool fileid_is_c_fid(file_id id) { return (id & FID_C) != 0; }

bool fileid_has(file_id id, file_id mask) { return (id & mask) == mask; }

bool fileid_is_asm(const char *path) { return fileid_is_asm_fid(fileid(path)); }

bool fileid_is_c(const char *path) { return fileid_is_c_fid(fileid(path)); }

// ---------------------------------------------------------------------------
// p-code marker line

bool fileid_is_vem_fp(FILE *stream) {
  if (!stream) return false;
  char buffer[61];
  size_t n = fread(buffer, 1, 60, stream);
  // "Version" and the marker alone take 7 + 33 = 40 bytes, so shorter reads are rejected before
  // any comparison.
  if (n < 42) return false;
  buffer[n] = '\0';
  if (strncmp(buffer, "Version", 7) != 0) return false;
  // Skips to the first letter after "Version": in "Version 1.20 MORVEN..." the index moves from 7
  // to 13. A letter inside the version number would stop it early and fail the match.
  size_t i = 7;
  while (i < n &&
         !((buffer[i] >= 'A' && buffer[i] <= 'Z') || (buffer[i] >= 'a' && buffer[i] <= 'z')))
    ++i;
  size_t m = sizeof kMarker - 1;
  return i + m <= n && memcmp(buffer + i, kMarker, m) == 0;
}

// The extension is compared with case here, unlike in fileid(), and a mismatch avoids opening the
// file.
bool fileid_is_vem(const char *path) {
  const char *ext = extensionOf(path);
  if (!ext || (strcmp(ext, "vem") != 0 && strcmp(ext, "o") != 0)) return false;
  return vemMarkerAt(path);
}

// ---------------------------------------------------------------------------
// Object records

bool getrec(FILE *stream) {
  unsigned char header[3];
  if (!stream || fread(header, 1, 3, stream) != 3) return false;
  // A record starts with a two-byte little-endian body length and a type byte: 05 00 02 announces
  // five body bytes of type 2.
  uint32_t length = le16(header);
  lastRecordType = header[2];
  // The length must be checked before the read below, since the body buffer holds only
  // FID_REC_MAXLEN bytes.
  if (length > FID_REC_MAXLEN || lastRecordType < FID_REC_FIRST || lastRecordType > FID_REC_LAST)
    return false;
  unsigned char body[FID_REC_MAXLEN];
  // The contents are discarded; reading them moves the stream to the next header and proves the
  // record is complete.
  return fread(body, 1, length, stream) == length;
}

int getrec_type(void) { return lastRecordType; }

const char *fileid_recordName(int type) {
  if (type < 1 || type >= static_cast<int>(sizeof kRecordNames / sizeof kRecordNames[0]))
    return "Unknown";
  return kRecordNames[type];
}

// True only when an unbroken run of well-formed records reaches an end record. A bad or truncated
// record, or the end of the file, gives false.
bool fileid_is_obj_fp(FILE *stream) {
  while (getrec(stream)) {
    ALERT_TRACE("\tRECORD: %s", fileid_recordName(lastRecordType));
    if (lastRecordType == FID_REC_END) return true;
  }
  return false;
}

bool fileid_is_obj(const char *path) {
  const char *ext = extensionOf(path);
  if (!ext || (strcmp(ext, "obj") != 0 && strcmp(ext, "o") != 0)) return false;
  return objectAt(path);
}

// ---------------------------------------------------------------------------
// Libraries

int fileid_is_library(const char *path) {
  if (!valid_ext(path, "lib:lpp:a")) return 0;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  int result = 0;
  // The single-pass loop lets each failure break out to the one fclose, with the result still 0.
  do {
    unsigned char header[4];
    if (fread(header, 1, 4, f) != 4) break;
    uint32_t count = le16(header + 2);
    std::vector<Module> modules;
    // Counts the bytes of the directory, starting with its 4-byte header, because module data
    // begins right after it and offsets are relative to that point.
    uint64_t directorySize = 4;
    uint32_t offset = 0;
    bool ok = true;
    for (uint32_t m = 0; m < count && ok; ++m) {
      unsigned char entry[12];
      if (fread(entry, 1, 12, f) != 12) {
        ok = false;
        break;
      }
      uint32_t symbols = le16(entry + 2);
      uint32_t size = le32(entry + 4);
      const char *name = getString(f);
      if (!name || !*name) {
        ok = false;
        break;
      }
      modules.push_back({name, offset});
      offset += size;
      // Twelve fixed bytes plus the name and its terminator. One module "a.o" with one symbol
      // "main" gives 4 + 16 + 6 = 26, so its data starts at byte 26.
      directorySize += 12 + strlen(name) + 1;
      for (uint32_t s = 0; s < symbols; ++s) {
        // One byte precedes each symbol name; it is skipped here and counted, with the terminator,
        // in the + 2 below.
        if (fgetc(f) == EOF) {
          ok = false;
          break;
        }
        const char *symbol = getString(f);
        if (!symbol || !*symbol) {
          ok = false;
          break;
        }
        directorySize += strlen(symbol) + 2;
      }
    }
    if (!ok) break;
    bool objects = false, pcode = false;
    for (const Module &m : modules) {
      long at = static_cast<long>(directorySize + m.offset);
      // The object probe consumes the stream, so the position is set again before the p-code
      // probe.
      if (fseek(f, at, SEEK_SET) == 0 && fileid_is_obj_fp(f)) {
        objects = true;
      } else if (fseek(f, at, SEEK_SET) == 0 && fileid_is_vem_fp(f)) {
        pcode = true;
      }
      if (objects && pcode) break;
    }
    result = objects && pcode ? 3 : pcode ? 2 : objects ? 1 : 0;
  } while (false);
  fclose(f);
  return result;
}

// ---------------------------------------------------------------------------
// ELF

file_id which_elf(const char *path) {
  FILE *f = path ? fopen(path, "rb") : nullptr;
  if (!f) return 0;
  unsigned char h[52];
  size_t n = fread(h, 1, sizeof h, f);
  fclose(f);
  if (n != sizeof h) return 0;
  if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F') return 0;
  if (h[4] != 1) return 0;  // 32-bit only
  // Byte 5 of an ELF header gives the byte order, 2 meaning big-endian. The machine field at
  // offset 18 is then 00 28 for 40 (ARM), or 28 00 in a little-endian file.
  uint32_t machine = h[5] == 2 ? static_cast<uint32_t>((h[18] << 8) | h[19]) : le16(h + 18);
  switch (machine) {
    case 204:
      return FID_ELF_KOR;
    case 83:
      return FID_ELF_ZEP;
    case 118:
      return FID_ELF_DSKOR;
    case 8:
      return FID_ELF_MIPS;
    case 40:
      return FID_ELF_ARM;
    default:
      return FID_ELF;
  }
}

// ---------------------------------------------------------------------------
// Identification

file_id scan(const char *path) {
  // The p-code, object and library probes check the extension themselves, so for a name outside
  // their lists only the ELF header can give a result.
  if (fileid_is_vem(path)) return FID_PCODE;
  if (fileid_is_obj(path)) return FID_OBJ_VALID;
  if (file_id elf = which_elf(path)) return elf;
  switch (fileid_is_library(path)) {
    case 2:
      return FID_LIB_PCODE;
    case 3:
      return FID_LIB_NONE;
    case 1:
      return FID_LIB_OBJECTS;
    default:
      return 0;
  }
}

file_id fileid(const char *path) {
  if (!path) return FID_MISSING;
  // Kept apart and ORed in later, so a file that does not exist is still classified by name: a
  // missing "x.c" gives FID_C_SRC with FID_MISSING.
  file_id missing = osdep_exists(path) ? 0 : FID_MISSING;
  const char *ext = extensionOf(path);
  if (!ext) return scan(path) | missing;

  // Extensions whose kind needs no look at the contents.
  static const struct {
    const char *ext;
    file_id value;
  } plain[] = {
      {"as", FID_AS},
      {"asm", FID_ASM_SRC},
      {"c", FID_C_SRC},
      {"cfgmap", 0x20000600ull},
      {"cfgdata", 0x40000600ull},
      {"tmf", 0x80000600ull},
      {"cof", 0x4000180ull},
      {"crf", 0x8000000500ull},
      {"dep", 0x400000600ull},
      {"dmp", 0x40000000600ull},
      {"hex", 0x1000280ull},
      {"hxl", 0x2000000600ull},
      {"h", 0x8000000000a00ull},
      {"i", 0x100205ull},
      {"inc", 0x800000209ull},
      {"ini", 0x10000600ull},
      {"lkr", 0x8000600ull},
      {"lst", 0x10000000600ull},
      {"map", 0x1000000600ull},
      {"pre", 0x80205ull},
      {"rlf", 0x20000000500ull},
      {"sx", FID_SX},
      {"sym", 0x100000600ull},
      {"sdb", 0x200000600ull},
      {"usb", FID_USB},
      {"xml", 0x100000000200ull},
      {"zv8app", 0x200000000180ull},
  };

  // Only case separates these two, so they are compared exactly, ahead of the tests that ignore
  // case.
  if (!strcmp(ext, "s")) return FID_S | missing;
  if (!strcmp(ext, "S")) return FID_SX | missing;

  if (!strcasecmp(ext, "a")) {
    switch (fileid_is_library(path)) {
      case 1:
        return FID_LIB_OBJECTS | missing;
      case 2:
        return FID_LIB_PCODE | missing;
      case 3:
        return FID_LIB_MIXED | missing;
      default:
        return FID_LIB_NONE | missing;
    }
  }
  // The extension decides doubtful libraries: "lib" counts as objects unless purely p-code, and
  // "lpp" as p-code unless purely objects.
  if (!strcasecmp(ext, "lib"))
    return (fileid_is_library(path) == 2 ? FID_LIB_PCODE : FID_LIB_OBJECTS) | missing;
  if (!strcasecmp(ext, "lpp"))
    return (fileid_is_library(path) == 1 ? FID_LIB_OBJECTS : FID_LIB_PCODE) | missing;
  if (!strcasecmp(ext, "elf")) return which_elf(path) | missing;
  if (!strcasecmp(ext, "o")) {
    // The marker is tried first; a file with neither marker nor a complete record run is reported
    // as an invalid object.
    if (vemMarkerAt(path)) return FID_O_PCODE | missing;
    return (objectAt(path) ? FID_OBJ_VALID : FID_OBJ_INVALID) | missing;
  }
  if (!strcasecmp(ext, "obj")) return (objectAt(path) ? FID_OBJ_VALID : FID_OBJ_INVALID) | missing;
  if (!strcasecmp(ext, "vem")) return (vemMarkerAt(path) ? FID_VEM : scan(path)) | missing;

  for (const auto &row : plain)
    if (!strcasecmp(ext, row.ext)) return row.value | missing;
  return scan(path) | missing;
}

// ---------------------------------------------------------------------------
// Extension lists, strings, copies

const char *valid_ext(const char *path, const char *list) {
  const char *ext = extensionOf(path);
  if (!ext || !*ext || !list) return nullptr;
  const char *p = list;
  while (*p) {
    size_t n = strcspn(p, ",;:");
    // Comparing lengths first stops prefixes from matching, so "li" does not match "lib". The
    // result is the matching entry itself, compared with case.
    if (n == strlen(ext) && !strncmp(p, ext, n)) return cache_stringN(p, n);
    p += n;
    if (*p) ++p;
  }
  return nullptr;
}

// Reads up to a zero byte or the end of the file, whichever comes first. Text longer than 31999
// characters gives null.
const char *getString(FILE *stream) {
  std::string s;
  int c;
  while (stream && (c = fgetc(stream)) != EOF && c != '\0') {
    if (s.size() >= 31999) return nullptr;
    s += static_cast<char>(c);
  }
  return cache_string(s.c_str());
}

bool copyfile(const char *from, const char *to) {
  if (!from || !to || !strcmp(from, to)) return false;
  FILE *in = fopen(from, "rb");
  if (!in) return false;
  // Another name of the source (a link, "./" in the path): opening it for
  // writing would empty the source.
  struct stat source, destination;
  if (fstat(fileno(in), &source) == 0 && stat(to, &destination) == 0 &&
      source.st_dev == destination.st_dev && source.st_ino == destination.st_ino) {
    fclose(in);
    return false;
  }
  FILE *out = fopen(to, "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  bool ok = true;
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (fwrite(buffer, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end and on an error, so only ferror tells a complete copy from a
  // broken one.
  if (ferror(in)) ok = false;
  fclose(in);
  // Buffered data may be written only at this point, so a full disk can first show up here. After
  // a failure the partial destination stays in place.
  if (fclose(out) != 0) ok = false;
  return ok;
}

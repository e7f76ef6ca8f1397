// lklibrary: library directories, module selection and module reading.
#include "lklibrary.h"

#include <climits>
#include <cstdio>
#include <memory>

#include "alert.h"
#include "lkmain.h"
#include "lkoptions.h"
#include "lkreader.h"
#include "lksymtab.h"
#include "msgids.h"

unsigned library_lastScans = 0;

namespace {

// Warning 522 from this many scans on.
constexpr unsigned kBadlyOrderedScans = 11;

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A NUL-ended name at `at` that ends before `end`, or false.
bool nameAt(const std::vector<uint8_t> &b, size_t &at, size_t end, std::string &name) {
  for (size_t i = at; i < end; ++i) {
    if (b[i] == 0) {
      name.assign(reinterpret_cast<const char *>(b.data()) + at, i - at);
      at = i + 1;
      return true;
    }
  }
  return false;
}

// Parses the directory's entries; false when one runs past its end.
bool parseDirectory(const std::vector<uint8_t> &b, uint16_t count, LibraryDirectory &dir) {
  size_t at = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (b.size() - at < 12) return false;
    LibraryEntry e;
    uint16_t listSize = le16(&b[at]);
    e.size = le32(&b[at + 4]);
    size_t p = at + 12;
    if (!nameAt(b, p, b.size(), e.name)) return false;
    if (b.size() - p < listSize) return false;
    size_t listEnd = p + listSize;
    while (p < listEnd) {
      LibraryEntry::Symbol s;
      s.kind = b[p++];
      if (!nameAt(b, p, listEnd, s.name)) return false;
      e.symbols.push_back(std::move(s));
    }
    dir.entries.push_back(std::move(e));
    at = listEnd;
  }
  return true;
}

bool isPcode(const std::string &name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".vem") == 0;
}

void seekTo(uint64_t offset) {
  if (offset > static_cast<uint64_t>(LONG_MAX) ||
      fseek(lk_in.in, static_cast<long>(offset), SEEK_SET) != 0)
    alert_fatal(msg::seek_error_in, lk_in.fileName.c_str());
}

// The module a directory entry stands for: its index in the file is its
// position in the directory plus 1 (0 is the index outside libraries).
uint16_t moduleIndex(size_t position) { return static_cast<uint16_t>(position + 1); }

// Whether a module defines a symbol that is still undefined and unclaimed;
// that symbol is then claimed.
bool needed(const LibraryEntry &e) {
  for (const LibraryEntry::Symbol &s : e.symbols) {
    if (s.kind != 0) continue;
    LinkSym *sym = sym_find(s.name, 0);
    if (sym && sym_isPlain(sym) && sym_kind(sym) == SYK_EXTERN && !(sym->sy_marks & MARK_CLAIMED)) {
      sym->sy_marks |= MARK_CLAIMED;
      return true;
    }
  }
  return false;
}

void select(uint16_t file, const LibraryDirectory &dir) {
  LinkInput &input = lk_in.inputs[file];
  input.selected.assign(dir.entries.size(), 0);
  input.modules.clear();
  unsigned scans = 0;
  for (bool any = true; any;) {
    ++scans;
    any = false;
    for (size_t i = 0; i < dir.entries.size(); ++i) {
      const LibraryEntry &e = dir.entries[i];
      if (isPcode(e.name) || input.selected[i] || !needed(e)) continue;
      input.selected[i] = 1;
      any = true;
      auto m = std::make_unique<LinkModule>();
      m->name = e.name;
      m->file = file;
      m->index = moduleIndex(i);
      input.modules.push_back(std::move(m));
      // Its references can select modules later in this scan or in the next.
      for (const LibraryEntry::Symbol &s : e.symbols) {
        LinkSym *sym = sym_enter(s.name, SY_GLOBAL);
        if (s.kind == 0) sym->sy_marks |= MARK_CLAIMED;
      }
    }
  }
  library_lastScans = scans;
  if (scans >= kBadlyOrderedScans) alert_msg(msg::library_is_badly_ordered, input.name.c_str());
}

void readSelected(uint16_t file, const LibraryDirectory &dir) {
  LinkInput &input = lk_in.inputs[file];
  uint64_t offset = LIBRARY_HEADER_SIZE + uint64_t{dir.size};
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const LibraryEntry &e = dir.entries[i];
    uint64_t start = offset;
    offset += e.size;
    if (isPcode(e.name) && i < input.selected.size()) input.selected[i] = 0;
    if (i >= input.selected.size() || !input.selected[i]) continue;
    // Each body is read from its own start, whatever the one before held.
    seekTo(start);
    reader_beginModule(e.name, moduleIndex(i));
    lk_in.module = reader_findModule(file, moduleIndex(i));
    link_file(false);
    lk_in.module = nullptr;
  }
}

}  // namespace

bool library_directory(const std::string &name, LibraryDirectory &dir) {
  dir = LibraryDirectory{};
  FILE *f = fopen(name.c_str(), "rb");
  if (!f) alert_fatal(msg::can_t_open_file_141, "input", name.c_str());
  uint8_t header[LIBRARY_HEADER_SIZE];
  bool ok = fread(header, 1, sizeof header, f) == sizeof header;
  std::vector<uint8_t> bytes;
  if (ok) {
    dir.size = le16(header);
    bytes.resize(dir.size);
    ok = fread(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
         parseDirectory(bytes, le16(header + 2), dir);
  }
  fclose(f);
  // Every pass reads the directory again: the fault is reported once.
  if (!ok) alert_msgOnce(msg::unexpected_end_of_file_in_object);
  return ok;
}

void library_read(uint16_t file) {
  LibraryDirectory dir;
  if (!library_directory(lk_in.inputs[file].name, dir)) return;
  seekTo(LIBRARY_HEADER_SIZE + uint64_t{dir.size});
  if (lk_in.pass == 0) select(file, dir);
  if (lk_in.pass == 2 && lk_opt.map) printf("\n%s\n", lk_in.inputs[file].name.c_str());
  readSelected(file, dir);
}

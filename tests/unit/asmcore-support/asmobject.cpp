/*
 * Reads an object file back into an AsmResult, looks things up in it, loads chip descriptions and
 * collects message lines. asmobject_read fills the records, TEXT bytes and relocations in one
 * pass, and the query methods work on those containers alone. Message capture uses one buffer for
 * the whole process: asmobject_capture empties it and installs the callback, and
 * asmobject_endCapture removes the callback and hands the lines over.
 */
#include "asmobject.h"

#include <cstdio>

#include "alert.h"
#include "chipinfo.h"

std::vector<uint16_t> AsmResult::words(const std::string &psect, uint32_t from,
                                       size_t count) const {
  std::vector<uint16_t> out;
  auto p = bytes.find(psect);
  for (size_t i = 0; i < count; ++i) {
    uint32_t at = from + static_cast<uint32_t>(2 * i);
    uint16_t lo = 0, hi = 0;
    if (p != bytes.end()) {
      auto l = p->second.find(at), h = p->second.find(at + 1);
      // A gap in a known psect reads as 0xEE, while an unknown psect reads as zeros. With just
      // 0x34 at offset 0, the first word is 0xEE34.
      lo = l != p->second.end() ? l->second : 0xEE;
      hi = h != p->second.end() ? h->second : 0xEE;
    }
    out.push_back(static_cast<uint16_t>(lo | hi << 8));
  }
  return out;
}

std::vector<uint16_t> AsmResult::allWords(const std::string &psect) const {
  auto p = bytes.find(psect);
  if (p == bytes.end() || p->second.empty()) return {};
  uint32_t last = p->second.rbegin()->first;
  // A word that is only half written still counts: a last byte at offset 4 gives 4 / 2 + 1 = 3
  // words, at 0, 2 and 4.
  return words(psect, 0, last / 2 + 1);
}

bool AsmResult::said(const std::string &part) const {
  for (const std::string &m : messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

const ObjSymEntry *AsmResult::symbol(const std::string &name) const {
  for (const ObjDecoded &d : records)
    if (d.type == OBJ_SYM)
      for (const ObjSymEntry &s : d.syms)
        if (s.name == name) return &s;
  return nullptr;
}

void asmobject_read(const char *path, AsmResult &r) {
  FILE *in = fopen(path, "rb");
  if (!in) return;
  ObjRecord rec;
  ObjByteOrder order;
  std::string lastPsect;
  uint32_t lastOffset = 0;
  while (objfmt_readRecord(in, rec) == OBJ_READ_OK) {
    ObjDecoded d;
    objfmt_decodeRecord(rec, order, d);
    d.type = rec.type;
    if (rec.type == OBJ_TEXT) {
      // Relocation offsets count from the start of the TEXT record before them, so its psect and
      // offset are kept until the next TEXT record.
      lastPsect = d.text.psect;
      lastOffset = d.text.offset;
      auto &b = r.bytes[d.text.psect];
      for (size_t i = 0; i < d.text.data.size(); ++i)
        b[d.text.offset + static_cast<uint32_t>(i)] = d.text.data[i];
    } else if (rec.type == OBJ_RELOC) {
      for (const ObjRelocEntry &e : d.relocs)
        r.relocs[lastPsect].push_back({lastOffset + e.offset, e});
    }
    r.records.push_back(std::move(d));
  }
  fclose(in);
}

chip_info *asmobject_chip(const std::string &ini, const std::string &name) {
  // The devices live as long as the process, as in the assembler.
  static auto *chips = new std::map<std::string, chip_info *>;
  chip_info *&ci = (*chips)[ini + ":" + name];
  // A null result is not kept as an answer, so the next call for the same key tries the load
  // again.
  if (!ci) ci = chipinfo_load_chip(ini.c_str(), name.c_str());
  return ci;
}

namespace {

std::vector<std::string> &captured() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

void asmobject_capture() {
  captured().clear();
  alert_setFunc([](const char *line) { captured().push_back(line); });
}

std::vector<std::string> asmobject_endCapture() {
  alert_setFunc(nullptr);
  return std::move(captured());
}

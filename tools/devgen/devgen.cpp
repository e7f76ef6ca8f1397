// Device files generated from the chip information at build time.
#include "devgen.h"

#include "uxml2.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "chip.h"
#include "kor18_keywords.h"
#include "midrange_keywords.h"
#include "skiplist.h"
#include "vector.h"

namespace {

std::string lower(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string upper(const std::string &text) {
  std::string out = text;
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A name both languages accept as a symbol: a letter or "_" first, then
// letters, digits and "_".
bool isIdentifier(const std::string &name) {
  if (name.empty()) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// Position of each name among the values of a key of the device's own
// section ("SFR=name,..."), first occurrence; names of an ALIAS device that
// supplies the registers are not among them and sort after.
std::unordered_map<std::string, size_t> fileOrder(const chip_info *ci, const char *key) {
  std::unordered_map<std::string, size_t> order;
  vector *values = chipinfo_values(ci, key);
  for (uint32_t i = 0; i < vec_size(values); ++i) {
    std::string text = static_cast<const char *>(vec_elementAt(values, i));
    order.emplace(text.substr(0, text.find(',')), i);
  }
  return order;
}

size_t orderOf(const std::unordered_map<std::string, size_t> &order, const std::string &name) {
  auto it = order.find(name);
  return it == order.end() ? SIZE_MAX : it->second;
}

std::vector<DevField> fieldsOf(const sfr *reg,
                               const std::unordered_map<std::string, size_t> &order) {
  std::vector<DevField> fields;
  if (!reg->sfr_fields) return fields;
  vector *values = skiplist_values(reg->sfr_fields);
  for (uint32_t i = 0; i < vec_size(values); ++i) {
    const sfr_field *f = static_cast<const sfr_field *>(vec_elementAt(values, i));
    fields.push_back({f->fld_name, f->fld_position, f->fld_width});
  }
  vec_destroy(values);
  std::sort(fields.begin(), fields.end(), [&](const DevField &a, const DevField &b) {
    size_t oa = orderOf(order, a.name), ob = orderOf(order, b.name);
    if (oa != ob) return oa < ob;
    if (a.position != b.position) return a.position < b.position;
    return a.name < b.name;
  });
  return fields;
}

// ---------------------------------------------------------------------------
// The assembly include

// Register pairs that generated code names as one operand, each defined as
// the address of its low byte when the device has both bytes.
struct PairName {
  const char *name;
  const char *low;
  const char *high;
};

const PairName kPairs[] = {
    {"fsr0", "fsr0l", "fsr0h"},       {"fsr1", "fsr1l", "fsr1h"},
    {"fsr2", "fsr2l", "fsr2h"},       {"prod", "prodl", "prodh"},
    {"tblptr", "tblptrl", "tblptrh"}, {"tblptrlh", "tblptrl", "tblptrh"},
};

// Registers that the mid-range code generator names by another word: the
// program counter's low byte, the target of its computed jumps, is "pc".
struct AliasName {
  const char *name;
  const char *reg;
};

const AliasName kMidrangeAliases[] = {
    {"pc", "pcl"},
};

// The names written so far with their values: a name is written once; a
// second definition with another value is left out with a comment, so that
// the include never defines one symbol twice with different values.
class EquWriter {
 public:
  EquWriter(std::string &out, const KwTable &keywords) : out_(out), keywords_(keywords) {}

  void equ(const std::string &name, uint32_t value, bool asAddress) {
    std::string text = asAddress ? hex(value) : std::to_string(value);
    if (!isIdentifier(name)) {
      out_ += "; " + name + " is not a symbol name, left out\n";
      return;
    }
    if (kw_findAnyCase(keywords_, name)) {
      if (leftOut_.insert(name).second)
        out_ += "; " + name + " is a keyword of the assembler, left out\n";
      return;
    }
    auto [it, added] = defined_.emplace(name, value);
    if (!added) {
      if (it->second != value)
        out_ += "; " + name + " " + text + " left out: already " + hex(it->second) + "\n";
      return;
    }
    out_ += name + "\tequ\t" + text + "\n";
  }

  bool has(const std::string &name) const {
    return defined_.count(name) != 0 || leftOut_.count(name) != 0;
  }

 private:
  std::string &out_;
  const KwTable &keywords_;
  std::map<std::string, uint32_t> defined_;
  std::set<std::string> leftOut_;  // keywords, left out once
};

// ---------------------------------------------------------------------------
// The C header

const char *cType(uint32_t width) {
  switch (width) {
    case 8:
      return "unsigned char";
    case 16:
      return "unsigned int";
    case 24:
      return "__uint24";
    case 32:
      return "unsigned long";
    default:
      return nullptr;
  }
}

bool overlaps(const DevField &a, const DevField &b) {
  return a.position < b.position + b.width && b.position < a.position + a.width;
}

// A field lies in one byte: the layout of bit-fields never lets one cross
// a byte boundary.
bool inOneByte(const DevField &f) {
  return f.width >= 1 && f.position / 8 == (f.position + f.width - 1) / 8;
}

// The fields of a register sorted into views: each view holds fields that
// do not overlap, so that every name at one bit (INT0IF and INT0F) has a
// view of its own; the first name at a bit goes into the first view.
std::vector<std::vector<DevField>> views(const std::vector<DevField> &fields, uint32_t width,
                                         std::string &skipped) {
  std::vector<std::vector<DevField>> result;
  for (const DevField &f : fields) {
    if (!isIdentifier(f.name) || !inOneByte(f) || f.position + f.width > width) {
      skipped += "/* bit field " + f.name + " (bit " + std::to_string(f.position) + ", width " +
                 std::to_string(f.width) + ") cannot be declared */\n";
      continue;
    }
    auto fits = [&](const std::vector<DevField> &view) {
      return std::none_of(view.begin(), view.end(),
                          [&](const DevField &g) { return overlaps(f, g); });
    };
    auto it = std::find_if(result.begin(), result.end(), fits);
    if (it == result.end()) it = result.insert(result.end(), std::vector<DevField>{});
    it->push_back(f);
  }
  for (auto &view : result)
    std::stable_sort(view.begin(), view.end(),
                     [](const DevField &a, const DevField &b) { return a.position < b.position; });
  return result;
}

// The members of one view, unnamed bit-fields filling the gaps; a filler
// never crosses a byte boundary either.
void writeView(std::string &out, const std::vector<DevField> &view, const char *indent) {
  uint32_t cursor = 0;
  for (const DevField &f : view) {
    while (cursor < f.position) {
      uint32_t chunk = std::min(f.position - cursor, 8 - cursor % 8);
      out += std::string(indent) + "unsigned : " + std::to_string(chunk) + ";\n";
      cursor += chunk;
    }
    out += std::string(indent) + "unsigned " + f.name + " : " + std::to_string(f.width) + ";\n";
    cursor = f.position + f.width;
  }
}

// The bit-field object "<register>bits" at the register's address, set off
// by blank lines; nothing for a register without fields.
void writeBits(std::string &out, const DevRegister &reg) {
  if (reg.fields.empty()) return;
  std::string skipped;
  std::vector<std::vector<DevField>> all = views(reg.fields, reg.width, skipped);
  out += "\n" + skipped;
  if (all.empty()) return;
  std::string at = " @ " + hex(reg.address) + ";\n\n";
  if (all.size() == 1) {
    out += "extern volatile struct {\n";
    writeView(out, all.front(), "    ");
    out += "} " + reg.name + "bits" + at;
    return;
  }
  out += "extern volatile union {\n";
  for (const auto &view : all) {
    out += "    struct {\n";
    writeView(out, view, "        ");
    out += "    };\n";
  }
  out += "} " + reg.name + "bits" + at;
}

// ---------------------------------------------------------------------------
// zv.h

// The compiler's built-in functions, which zv.h declares.
struct Builtin {
  const char *name;
  const char *parameters;
};

const Builtin kBuiltins[] = {
    {"__nop", "void"},                          // one nop instruction
    {"_delay", "unsigned long"},                // a delay of a constant number of cycles
    {"_delaywdt", "unsigned long"},             // the same, clearing the watchdog
    {"_delay3", "unsigned long"},               // the same delay as _delay
    {"__builtin_software_breakpoint", "void"},  // the software breakpoint instruction
};

}  // namespace

DevModel devgen_model(chip_info *ci) {
  DevModel model;
  model.chip = ci->c_name;
  model.header = lower(ci->c_name);
  model.cgenInc = lower(ci->c_alias ? ci->c_alias : ci->c_name);
  model.kor18 = isKOR18(ci);

  // The device's own tables, built as every lookup builds them (kept with
  // the record).
  if (!ci->c_sfrtab) ci->c_sfrtab = make_sfrtab(ci);
  sfr_table *table = ci->c_sfrtab;
  std::unordered_map<std::string, size_t> sfrOrder = fileOrder(ci, "SFR");
  std::unordered_map<std::string, size_t> fieldOrder = fileOrder(ci, "SFRFLD");

  // Every register record once, reached through its names.
  std::set<const sfr *> seen;
  std::vector<const sfr *> regs;
  vector *values = skiplist_values(table->sfrsNameTab);
  for (uint32_t i = 0; i < vec_size(values); ++i) {
    const sfr *reg = static_cast<const sfr *>(vec_elementAt(values, i));
    if (seen.insert(reg).second) regs.push_back(reg);
  }
  vec_destroy(values);
  std::sort(regs.begin(), regs.end(), [&](const sfr *a, const sfr *b) {
    size_t oa = orderOf(sfrOrder, a->sfr_name), ob = orderOf(sfrOrder, b->sfr_name);
    if (oa != ob) return oa < ob;
    if (a->sfr_address != b->sfr_address) return a->sfr_address < b->sfr_address;
    if (a->sfr_width != b->sfr_width) return a->sfr_width > b->sfr_width;
    return std::string(a->sfr_name) < b->sfr_name;
  });

  for (const sfr *reg : regs) {
    std::vector<DevField> fields = fieldsOf(reg, fieldOrder);
    std::vector<std::string> names{reg->sfr_name};
    for (uint32_t i = 0; i < vec_size(reg->sfr_aliases); ++i)
      names.push_back(static_cast<const char *>(vec_elementAt(reg->sfr_aliases, i)));
    for (const std::string &name : names)
      model.registers.push_back({name, reg->sfr_address, reg->sfr_width, fields});
  }
  return model;
}

std::string devgen_cgenInc(const DevModel &model) {
  std::string out;
  out += "; " + model.cgenInc + ".cgen.inc: register definitions of the " + model.chip +
         " for generated code\n";
  out += "; and the run-time start-up, generated from the chip information file.\n";
  out += "; Every name is in lower case, as generated code writes it:\n";
  out += ";   <register>\tequ\t<address>\tevery register name of the device\n";
  out += ";   <pair>\tequ\t<address>\tregister pairs, at the address of their low byte\n";
  if (!model.kor18)
    out += ";   <alias>\tequ\t<address>\tregisters generated code names otherwise (pc)\n";
  out += ";   <register>_<field>\tequ\t<bit>\tthe lowest bit of each bit field\n";
  if (!model.kor18)
    out +=
        ";   pc\tequ\t<address>\tthe program counter's low byte (PCL), the name the\n"
        ";\t\t\tmid-range code generator writes\n";

  EquWriter equ(out, model.kor18 ? kor18_mainTable : midrange_mainTable);
  out += "\n; registers\n";
  for (const DevRegister &reg : model.registers) equ.equ(lower(reg.name), reg.address, true);

  out += "\n; register pairs\n";
  std::map<std::string, uint32_t> addressOf;
  for (const DevRegister &reg : model.registers) addressOf.emplace(lower(reg.name), reg.address);
  for (const PairName &pair : kPairs) {
    auto lo = addressOf.find(pair.low), hi = addressOf.find(pair.high);
    if (lo == addressOf.end() || hi == addressOf.end() || hi->second != lo->second + 1) continue;
    if (!equ.has(pair.name)) equ.equ(pair.name, lo->second, true);
  }
  auto pcl = addressOf.find("pcl");
  if (!model.kor18 && pcl != addressOf.end() && !equ.has("pc")) {
    out += "\n; the program counter\n";
    equ.equ("pc", pcl->second, true);
  }

  if (!model.kor18) {
    out += "\n; register aliases\n";
    for (const AliasName &alias : kMidrangeAliases) {
      auto reg = addressOf.find(alias.reg);
      if (reg != addressOf.end() && !equ.has(alias.name)) equ.equ(alias.name, reg->second, true);
    }
  }

  out += "\n; bit fields\n";
  for (const DevRegister &reg : model.registers)
    for (const DevField &f : reg.fields) equ.equ(lower(reg.name + "_" + f.name), f.position, false);
  return out;
}

std::string devgen_cHeader(const DevModel &model) {
  std::string guard = "__ZV_PROC_" + upper(model.header) + "_H";
  std::string out;
  out += "/* " + model.header + ".h: the special function registers and bit fields of the " +
         model.chip + ",\n";
  out += "   generated from the chip information file.  Include <zv.h>, which selects\n";
  out += "   this file for the device being compiled for. */\n";
  out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  for (const DevRegister &reg : model.registers) {
    const char *type = cType(reg.width);
    if (!type || !isIdentifier(reg.name)) {
      out += "/* " + reg.name + " (" + std::to_string(reg.width) + " bits at " + hex(reg.address) +
             ") cannot be declared */\n";
      continue;
    }
    // The 24-bit type is not part of the UCX language mode.
    bool wide24 = reg.width == 24;
    if (wide24) out += "#ifndef __UCX__\n";
    out +=
        "extern volatile " + std::string(type) + " " + reg.name + " @ " + hex(reg.address) + ";\n";
    if (wide24) out += "#endif\n";
    writeBits(out, reg);
  }
  out += "\n#endif\n";
  return out;
}

namespace {

// The chain of "#if defined(__<DEVICE>)" blocks that include each device's
// file, named by `file`, ending in an #error for a device the chain does
// not know.
std::string deviceChain(const std::vector<DevModel> &models, std::string (*file)(const DevModel &),
                        const char *unknown) {
  std::string out;
  const char *keyword = "#if";
  for (const DevModel &m : models) {
    out += std::string(keyword) + " defined(__" + m.chip + ")\n";
    out += "#include \"proc/" + file(m) + "\"\n";
    keyword = "#elif";
  }
  if (!models.empty()) out += "#else\n";
  out += std::string("#error \"") + unknown + "\"\n";
  if (!models.empty()) out += "#endif\n";
  return out;
}

std::string cHeaderFile(const DevModel &m) { return m.header + ".h"; }
std::string cgenIncFile(const DevModel &m) { return m.cgenInc + ".cgen.inc"; }

}  // namespace

std::string devgen_selector(const std::vector<DevModel> &models) {
  std::string out;
  out += "/* zv.h: the device header.  It declares the special function registers\n";
  out += "   and bit fields of the device being compiled for, which it finds by the\n";
  out += "   device macro the compiler driver defines (__18F2A64 for the 18F2A64),\n";
  out += "   and the compiler's built-in functions.  Generated from the chip\n";
  out += "   information files. */\n";
  out += "#ifndef __ZV_H\n#define __ZV_H\n\n";
  out += deviceChain(models, cHeaderFile,
                     "zv.h: the device being compiled for is not known; name it with --chip");
  out += "\n/* Built-in functions: the code generator writes their code in place. */\n";
  for (const Builtin &b : kBuiltins)
    out += std::string("#pragma intrinsic(") + b.name + ")\nextern void " + b.name + "(" +
           b.parameters + ");\n";
  out += "\n#endif\n";
  return out;
}

std::string devgen_asmSelector(const std::vector<DevModel> &models) {
  std::string out;
  out += "/* zv.inc: the register definitions for assembly sources that are\n";
  out += "   preprocessed (.sx).  It includes those of the device being assembled\n";
  out += "   for, which it finds by the device macro the compiler driver defines\n";
  out += "   (__18F2A64 for the 18F2A64): every register name, register pair and\n";
  out += "   bit field as an equ symbol in lower case.  Generated from the chip\n";
  out += "   information files. */\n";
  out += "#ifndef __ZV_INC\n#define __ZV_INC\n";
  out += deviceChain(models, cgenIncFile,
                     "zv.inc: the device being assembled for is not known; name it with -mcpu");
  out += "#endif\n";
  return out;
}

DevFamilySpec devgen_familySpec(const std::string &text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return {text, ""};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

bool devgen_listed(const DevFamilySpec &spec, const chip_info *ci) {
  struct Core {
    const char *name;
    bool (*test)(const chip_info *);
  };
  static const Core cores[] = {
      {"KOR12", isKOR12}, {"KOR12E", isKOR12E}, {"KOR12IE", isKOR12IE},
      {"KOR14", isKOR14}, {"KOR14E", isKOR14E},
  };
  if (spec.core.empty()) return true;
  for (const Core &c : cores)
    if (spec.core == c.name) return c.test(ci);
  return false;
}

uxml_element *devgen_deviceSupport(const std::vector<DevFamily> &families) {
  uxml_element *root = uxml_newElement("deviceSupport");
  for (const DevFamily &f : families) {
    uxml_element *family = uxml_newElement("family");
    uxml_attribute *name = uxml_newAttribute("name");
    uxml_setAttrValue(name, f.name.c_str());
    uxml_addAttribute(family, name);
    for (const std::string &d : f.devices) {
      uxml_element *device = uxml_newElement("device");
      uxml_attribute *deviceName = uxml_newAttribute("name");
      uxml_setAttrValue(deviceName, d.c_str());
      uxml_addAttribute(device, deviceName);
      uxml_addChild(family, device);
    }
    uxml_addChild(root, family);
  }
  return root;
}

bool devgen_xmlText(const uxml_element *document, std::string &text) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  if (!out) return false;
  bool ok = uxml_write(document, out);
  ok = fclose(out) == 0 && ok;
  if (ok) text.assign(buffer, size);
  free(buffer);
  return ok;
}

bool devgen_writeIfChanged(const std::string &path, const std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream old;
    old << in.rdbuf();
    if (old.str() == text) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "devgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

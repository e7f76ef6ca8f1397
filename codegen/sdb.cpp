// sdb: the symbolic-debug file written with -D.  One pass of plain text
// records: the header (mode names, version, chip, frame pointer), then,
// as compilation proceeds, position records, enumeration, structure and
// variable records and the scope brackets of functions.  A variable's
// record is written again each time its location changes, so the latest
// record before a position record gives its location from there on.
#include "cg_sdb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "cmode.h"
#include "msgids.h"
#include "osdep.h"
#include "sigclean.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include "cg_funcrec.h"
#include "cg_options.h"
#include "cg_pass.h"
#include "cg_point.h"
#include "cg_run.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "mach.h"
#include "pcode.h"

namespace {

// The type has been through the structure writer (nothing to write for it).
constexpr uint64_t TF_SDB_SEEN = 0x1000;

// Inside a function scope the records are collected in runs, each run
// belonging to the function itself or to one of its nested blocks, and
// written when the scope closes: the nested blocks first, each between
// its own braces, then the function's own records.  Every run starts from
// the position its records were written at, so that each record keeps its
// line wherever it ends up.
struct SdbRun {
  int block = -1;                   // index of the nested block, -1 for the function
  const char *entryFile = nullptr;  // position before the run
  uint32_t entryLine = 0;
  const char *exitFile = nullptr;  // position after it
  uint32_t exitLine = 0;
  std::string text;
};

// A nested block of the function: its level and the lines it spans.
struct SdbBlock {
  uint32_t level = 0;
  uint32_t opened = 0;  // the line at which the level opened (identifies it)
  const char *file = nullptr;
  uint32_t start = 0;  // the first declaration's line
  uint32_t end = 0;    // the line at the block's close
};

// Position of the last position record, the line as given.
struct SdbPlace {
  const char *file = nullptr;
  uint32_t line = 0;
};

struct SdbWriter {
  FILE *stream = nullptr;
  bool on = false;
  const char *name = nullptr;      // the file's name (interned)
  const char *lastFile = nullptr;  // file of the last position record
  int16_t lastLine = 0;            // its line, as a signed 16-bit number
  // structure tags written: serial -> (function, or null at file level;
  // scope level)
  std::map<uint32_t, std::pair<CgSymbol *, uint32_t>> writtenTags;
  std::string typeText;        // sdb_typeString's result
  uint32_t lastLineGiven = 0;  // the last position's line as given
  // the function scope being collected
  bool collecting = false;
  int owner = -1;  // the block the records now written belong to
  std::vector<SdbRun> runs;
  std::vector<SdbBlock> blocks;
  SdbPlace opened;  // the position when the function's scope opened
};
SdbWriter sdb;

// The level of a function's own automatic variables; deeper ones belong
// to nested blocks.
constexpr uint32_t FUNCTION_BODY_LEVEL = 2;

// The function whose records are being written.
CgSymbol *currentFunction(void) {
  return cg_run.curFunc != nullptr ? cg_run.curFunc : cg_pass.curFunc;
}

const char *fileForRecord(const char *file) {
  struct stat st;
  const char *absolute = cache_absolutePath(file);
  if (absolute != nullptr && stat(absolute, &st) == 0) return absolute;
  return file;
}

// Through pointer, function, array and qualifier wrappers.
CgType *innermost(CgType *t) {
  while (t != nullptr && t->t_sub != nullptr &&
         (t->t_item == T_PTR || t->t_item == T_FTN || t->t_item == T_ARRAY || t->t_item == T_QUAL))
    t = t->t_sub;
  return t;
}

// The name of the basic type of a size and arithmetic class ("uc" ...).
const char *basicName(uint32_t size, uint8_t arith) {
  CgType *b = typeFindBasic(size, arith);
  return b != nullptr ? b->t_name : nullptr;
}

// The letter of each storage kind.
constexpr char STORAGE_LETTERS[] = "tpares";

bool registerResident(const CgSymbol *sym) {
  bool inReg = (sym->s_track & (TR_INREG | TR_REGCURRENT)) == (TR_INREG | TR_REGCURRENT);
  bool needsMemory = (sym->s_track & (TR_NOTREG | TR_NOTREG2)) == (TR_NOTREG | TR_NOTREG2);
  return inReg && !needsMemory;
}

const char *regName(uint32_t reg) {
  const char *n = mach_regName(reg);
  return n != nullptr ? n : "0";
}

void writeLocation(CgSymbol *sym) {
  switch (sym->s_storage) {
    case ST_PARAM:
    case ST_AUTO:
      if (registerResident(sym))
        sdb_printf("%s ]\n", regName(sym->s_reg));
      else
        sdb_printf("%ld ]\n", static_cast<long>(sym->s_offset));
      break;
    case ST_REGISTER:
      sdb_printf("%s ]\n", regName(sym->s_reg));
      break;
    case ST_GLOBAL:
      if (sym->s_flags & ABSADDR)
        sdb_printf("@%lu ]\n", static_cast<unsigned long>(sym->s_absaddr));
      else if (registerResident(sym))
        sdb_printf("%s ]\n", regName(sym->s_reg));
      else
        sdb_printf("0 ]\n");
      break;
    case ST_STATIC: {
      const char *n = sym->s_realname;
      if (n == nullptr) {
        sdb_printf("0 ]\n");
      } else {
        if (n[0] == '_') ++n;
        sdb_printf("%s ]\n", n);
      }
      break;
    }
    default:
      sdb_printf("]\n");
      break;
  }
}

// One member of a structure or union record.
void writeMember(CgSymbol *m) {
  sdb_printf("%s", sdb_typeString(m));
  const char *name = m->s_realname != nullptr ? m->s_realname : ".";
  sdb_printf("1 %s %u %ld ", name, typeSize(m->s_type), static_cast<long>(m->s_offset));
  if (m->s_isbitfield)
    sdb_printf(":%d:%d \n", static_cast<int>(m->s_bitwidth), static_cast<int>(m->s_bitoff));
}

// The automatic variables in their output order: entry register, nesting
// level, declaration line, type size, reference count and serial, each
// descending.
bool autoBefore(const CgSymbol *a, const CgSymbol *b) {
  auto key = [](const CgSymbol *s) {
    return std::make_tuple(s->s_passreg, s->s_level, s->s_line, typeSize(s->s_type), s->s_refs,
                           s->s_serial);
  };
  return key(a) > key(b);
}

std::vector<CgSymbol *> symbols(vector *list) {
  std::vector<CgSymbol *> out;
  if (list == nullptr) return out;
  for (uint32_t i = 0; i < vec_size(list); ++i)
    out.push_back(static_cast<CgSymbol *>(vec_elementAt(list, i)));
  return out;
}

// The nested block an automatic variable belongs to, -1 for the
// function's own level.
int blockOf(const CgSymbol *sym) {
  if (sym->s_storage != ST_AUTO || sym->s_level <= FUNCTION_BODY_LEVEL || sym->s_blockline == 0)
    return -1;
  uint32_t line = sym->s_line != 0 ? sym->s_line : sym->s_blockline;
  for (size_t i = 0; i < sdb.blocks.size(); ++i) {
    SdbBlock &b = sdb.blocks[i];
    if (b.level != sym->s_level || b.opened != sym->s_blockline) continue;
    b.start = std::min(b.start, line);
    b.end = std::max({b.end, sym->s_blockend, line});
    return static_cast<int>(i);
  }
  SdbBlock b;
  b.level = sym->s_level;
  b.opened = sym->s_blockline;
  b.file = sym->s_filename;
  b.start = line;
  b.end = std::max(sym->s_blockend, line);
  sdb.blocks.push_back(b);
  return static_cast<int>(sdb.blocks.size() - 1);
}

// The position record a text starts with: its line (0 for none) and
// whether it names its file.
struct LeadingPosition {
  uint32_t line = 0;
  bool withFile = false;
};

LeadingPosition leadingPosition(const std::string &text) {
  LeadingPosition p;
  if (text.size() < 2 || text[0] != '"') return p;
  char *end = nullptr;
  unsigned long line = std::strtoul(text.c_str() + 1, &end, 10);
  if (end == text.c_str() + 1) return p;
  p.line = static_cast<uint32_t>(line);
  p.withFile = *end == ' ';
  return p;
}

void writeRun(const SdbRun &run) {
  bool sameFile = run.entryFile == nullptr ||
                  (sdb.lastFile != nullptr && std::strcmp(sdb.lastFile, run.entryFile) == 0);
  LeadingPosition own = leadingPosition(run.text);
  // Back to the run's position.  A run that starts with a position of its
  // own needs at most its file, so that no line outside it is met.
  if (own.line != 0) {
    if (!sameFile && !own.withFile) sdb_position(run.entryFile, own.line);
  } else if (run.entryFile != nullptr && run.entryLine != 0 &&
             (!sameFile || sdb.lastLineGiven != run.entryLine)) {
    sdb_position(run.entryFile, run.entryLine);
  }
  std::fputs(run.text.c_str(), sdb.stream);
  if (run.exitFile != nullptr) {
    sdb.lastFile = run.exitFile;
    sdb.lastLine = static_cast<int16_t>(run.exitLine);
    sdb.lastLineGiven = run.exitLine;
  }
}

void closeBlock(const SdbBlock &b) {
  if (b.file != nullptr && b.end != 0) sdb_position(b.file, b.end);
  sdb_printf("}\n");
}

// Writes the collected function scope: each nested block between its
// braces, inner blocks inside the outer ones, then the function's own
// records.
void writeCollected(void) {
  if (!sdb.collecting) return;
  sdb.collecting = false;
  sdb.owner = -1;
  if (!sdb.runs.empty()) {
    sdb.runs.back().exitFile = sdb.lastFile;
    sdb.runs.back().exitLine = sdb.lastLineGiven;
  }
  sdb.lastFile = sdb.opened.file;
  sdb.lastLine = static_cast<int16_t>(sdb.opened.line);
  sdb.lastLineGiven = sdb.opened.line;
  std::vector<size_t> order(sdb.blocks.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [](size_t a, size_t b) {
    const SdbBlock &x = sdb.blocks[a], &y = sdb.blocks[b];
    return std::tie(x.start, x.level) < std::tie(y.start, y.level);
  });
  std::vector<size_t> open;
  for (size_t i : order) {
    const SdbBlock &b = sdb.blocks[i];
    while (!open.empty() &&
           (sdb.blocks[open.back()].level >= b.level || sdb.blocks[open.back()].end < b.start)) {
      closeBlock(sdb.blocks[open.back()]);
      open.pop_back();
    }
    // The converter starts a block at the line current at its brace.
    if (b.file != nullptr && b.start != 0) sdb_position(b.file, b.start);
    sdb_printf("{\n");
    for (const SdbRun &run : sdb.runs)
      if (run.block == static_cast<int>(i)) writeRun(run);
    open.push_back(i);
  }
  for (; !open.empty(); open.pop_back()) closeBlock(sdb.blocks[open.back()]);
  for (const SdbRun &run : sdb.runs)
    if (run.block < 0) writeRun(run);
  sdb.runs.clear();
  sdb.blocks.clear();
}

}  // namespace

void sdb_open(const char *name) {
  if (sdb.on || cg_run.featurePass || name == nullptr || name[0] == '\0') return;
  // An interrupted run takes the unfinished file with it.
  FILE *f = osdep_createOutput(name, "w");
  if (f == nullptr) {
    alert_msg(msg::can_t_create_file_461, "symbol (SDB)", name);
    return;
  }
  sdb.stream = f;
  sdb.name = cache_string(name);
  sdb.on = true;
}

bool sdb_enabled(void) { return sdb.on; }

void sdb_reset(void) {
  // A scope still being collected is written as far as it goes.
  if (sdb.on) writeCollected();
  if (sdb.stream != nullptr) std::fclose(sdb.stream);
  sdb = SdbWriter{};
}

void sdb_end(bool failed) {
  if (sdb.name == nullptr) return;
  const char *name = sdb.name;
  if (failed) {
    if (sdb.stream != nullptr) std::fclose(sdb.stream);
    osdep_removeOutput(name);
    sdb = SdbWriter{};
  }
  osdep_keepOnSignal(name);
}

void sdb_printf(const char *format, ...) {
  DB_ASSERT(format != NULL);
  if (!sdb.on || format == nullptr) return;
  va_list args;
  va_start(args, format);
  if (!sdb.collecting) {
    std::vfprintf(sdb.stream, format, args);
    va_end(args);
    return;
  }
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  if (sdb.runs.empty() || sdb.runs.back().block != sdb.owner) {
    if (!sdb.runs.empty()) {
      sdb.runs.back().exitFile = sdb.lastFile;
      sdb.runs.back().exitLine = sdb.lastLineGiven;
    }
    SdbRun run;
    run.block = sdb.owner;
    run.entryFile = sdb.lastFile;
    run.entryLine = sdb.lastLineGiven;
    sdb.runs.push_back(std::move(run));
  }
  sdb.runs.back().text += text;
}

void sdb_header(void) {
  if (!sdb.on) return;
  sdb_printf("[p ");
  for (uint32_t bit = 0; bit < cg_target.modeCount; ++bit) {
    if (!(cg_run.modeWord & (1u << bit))) continue;
    const char *n = cg_target.modeNames[bit];
    sdb_printf("%s ", n != nullptr ? n : "");
  }
  sdb_printf("]\n");
  sdb_printf("[d version %u.%u ]\n", 1u, 1u);
  sdb_printf("[d chip %s ]\n", cg_run.chip != nullptr ? cg_run.chip->c_name : "");
  sdb_printf("[d frameptr %d ]\n", static_cast<int>(framePtrAddr()));
}

// The step of the program's start-up that opens the file named by -D and
// writes its header.
void sdb_writeHeader(void) {
  sdb_open(cg_opts.sdbName);
  sdb_header();
}

void sdb_position(const char *file, uint32_t line) {
  if (!sdb.on) return;
  DB_ASSERT(file != NULL && line != 0);
  if (file == nullptr || line == 0) return;
  if (sdb.lastFile == nullptr || std::strcmp(file, sdb.lastFile) != 0) {
    sdb_printf("\"%d %s\n", static_cast<int>(line), fileForRecord(file));
  } else if (line > 32767 || static_cast<int16_t>(line) != sdb.lastLine) {
    sdb_printf("\"%d\n", static_cast<int>(line));
  } else {
    return;
  }
  sdb.lastFile = file;
  sdb.lastLine = static_cast<int16_t>(line);
  sdb.lastLineGiven = line;
}

void sdb_line(void) { sdb_position(pcode_reader.curFile, pcode_reader.curLine); }

uint32_t sdb_reuseLine(void) {
  uint32_t line = pcode_reader.curLine;
  if (sdb.lastFile != nullptr &&
      static_cast<int32_t>(sdb.lastLine) + 1 == static_cast<int32_t>(line))
    pcode_reader.curLine = static_cast<uint32_t>(sdb.lastLine);
  return line;
}

void sdb_tagDef(CgSymbol *tag) {
  if (!sdb.on) return;
  DB_ASSERT(tag != NULL && (tag->s_class == CLASS_SDECL || tag->s_class == CLASS_EDECL));
  if (tag == nullptr || tag->s_class != CLASS_EDECL) return;
  sdb_line();
  CgType *et = typeUnqual(tag->s_type);
  sdb_printf("[e %s %s", symName(tag), tag->s_realname != nullptr ? tag->s_realname : ".");
  if (et != nullptr) {
    const char *basic = basicName(et->t_size, et->t_arith);
    if (basic != nullptr) sdb_printf(" `%s", basic);
  }
  sdb_printf("\n");
  for (uint32_t i = 0; et != nullptr && i < typeMemberCount(et); ++i) {
    CgSymbol *e = typeMemberAt(et, i);
    sdb_printf("%s %ld\n", e->s_realname != nullptr ? e->s_realname : symName(e),
               static_cast<long>(static_cast<int16_t>(e->s_absaddr)));
  }
  sdb_printf("]\n");
}

void sdb_structDef(CgType *type, CgSymbol *sym) {
  if (!sdb.on) return;
  CgType *t = innermost(type);
  if (t == nullptr || t->t_item != T_STRUCT || t->t_tagsym == nullptr) {
    if (t != nullptr) t->t_bits |= TF_SDB_SEEN;
    sdb_line();
    return;
  }
  CgSymbol *tag = t->t_tagsym;
  CgSymbol *fn = currentFunction();
  uint32_t level = sym != nullptr ? sym->s_level : 0;
  auto it = sdb.writtenTags.find(tag->s_serial);
  if (it != sdb.writtenTags.end() &&
      (it->second.first == nullptr || (it->second.first == fn && it->second.second <= level))) {
    sdb_line();
    return;
  }
  sdb.writtenTags[tag->s_serial] = {fn, level};
  if ((sym == fn || fn == nullptr) && tag->s_filename != nullptr && tag->s_line != 0)
    sdb_position(tag->s_filename, tag->s_line);
  for (uint32_t i = 0; i < typeMemberCount(t); ++i) {
    CgSymbol *m = typeMemberAt(t, i);
    CgType *mt = innermost(m->s_type);
    if (mt != nullptr && mt->t_item == T_STRUCT) sdb_structDef(m->s_type, sym);
  }
  sdb_printf("[%c S%u %s %u ", (t->t_bits & TF_UNION) ? 'u' : 's',
             static_cast<unsigned>(tag->s_serial),
             tag->s_realname != nullptr ? tag->s_realname : ".", typeSize(t));
  for (uint32_t i = 0; i < typeMemberCount(t); ++i) writeMember(typeMemberAt(t, i));
  sdb_printf("]\n");
  sdb_line();
}

const char *sdb_typeString(CgSymbol *sym) {
  std::string &out = sdb.typeText;
  out.assign(1, '`');
  CgPoint *point = sym->s_point;
  for (CgType *t = sym->s_type; t != nullptr; t = t->t_sub) {
    if (t->t_item == T_PTR) {
      uint32_t id = pointPtrId(point);
      out += cache_printf("*.%u", static_cast<unsigned>(id));
      point = point != nullptr ? pointDeref(point, 1) : nullptr;
      continue;
    }
    if (t->t_item == T_FTN) {
      bool reentrantQual = false;
      for (CgType *q = sym->s_type; q != nullptr && q != t; q = q->t_sub)
        if (q->t_item == T_QUAL && (q->t_qual & 0x40)) reentrantQual = true;
      if ((sym->s_track & TR_REENTRANT) && !reentrantQual) out += 'R';
      out += '(';
      point = sym->s_retval != nullptr ? sym->s_retval->s_point : nullptr;
      continue;
    }
    if (t->t_item == T_ARRAY) {
      out += cache_printf("[%u]", static_cast<unsigned>(t->t_dim));
      continue;
    }
    if (t->t_item == T_QUAL) {
      // The letter of each qualifier whose bits the wrapper carries in full
      // (eeprom carries the volatile bit too: a volatile object is not
      // eeprom), of this device and of the language mode when one is set,
      // once.
      std::string letters;
      for (const CgQualifier *q = QualifierTable; q->q_name != nullptr; ++q) {
        if (q->q_bits == 0 || (q->q_bits & t->t_qual) != q->q_bits) continue;
        if (cg_run.chip != nullptr && !chip_isArch(cg_run.chip, q->q_arch)) continue;
        if (cmode_get() != 0 && !cmode_is(q->q_modes)) continue;
        if (letters.find(q->q_letter) != std::string::npos) continue;
        letters += q->q_letter;
      }
      out += letters;
      continue;
    }
    out += t->t_name != nullptr ? t->t_name : "v";
    out += ' ';
    break;
  }
  return out.c_str();
}

void sdb_var(CgSymbol *sym, bool position) {
  if (!sdb.on) return;
  bool function = typeUnqual(sym->s_type) != nullptr && typeUnqual(sym->s_type)->t_item == T_FTN;
  // A record with its position stands at the symbol's declaration; the
  // position of the code is kept for the records that follow.  A load or
  // a store is recorded at the position of the code.
  const char *savedFile = pcode_reader.curFile;
  uint32_t savedLine = pcode_reader.curLine;
  int savedOwner = sdb.owner;
  if (sdb.collecting && !function) sdb.owner = blockOf(sym);
  if (position && sym->s_filename != nullptr && sym->s_line != 0) {
    pcode_reader.curFile = sym->s_filename;
    pcode_reader.curLine = sym->s_line;
  }
  if (sym->s_storage == ST_STATIC && sym->s_realname == nullptr) sym->s_realname = symName(sym);
  sdb_structDef(sym->s_type, sym);
  // The flag makes the symbol global in the assembly, so that the
  // converter finds it by name in the linker's symbol file.
  sym->s_flags |= SF_BASICTYPE;
  if (position) sdb_line();
  DB_ASSERT(!function || sym->s_callname != NULL);
  const char *name = function && sym->s_callname != nullptr ? sym->s_callname : symName(sym);
  sdb_printf("[v %s %s ", name, sym->s_realname != nullptr ? sym->s_realname : name);
  sdb_printf("%s 1 ", sdb_typeString(sym));
  DB_ASSERT(sym->s_storage <= ST_STATIC);
  if (sym->s_storage == ST_AUTO)
    sdb_printf("%s ", (sym->s_flags & SF_REGPARAM) ? "p" : "a");
  else if (sym->s_storage <= ST_STATIC)
    sdb_printf("%c ", STORAGE_LETTERS[sym->s_storage]);
  // A bit object has no byte size; the converter reads a size of 0 as a
  // declaration without a location, so a bit object is given size 1.
  uint32_t size = typeSize(sym->s_type);
  if (size == 0 && sym->s_type != nullptr && typeIsBit(sym->s_type)) size = 1;
  sdb_printf("%u ", size);
  writeLocation(sym);
  sdb.owner = savedOwner;
  pcode_reader.curFile = savedFile;
  pcode_reader.curLine = savedLine;
}

void sdb_symbol(CgSymbol *sym, int mode) {
  if (!sdb.on || sym == nullptr) return;
  bool placed = (sym->s_track & (TR_NOTREG | TR_INREG)) != 0 || sym->s_storage >= ST_GLOBAL;
  if (!placed || (sym->s_flags & SF_FAKE) || !symNeedsGlobal(sym)) return;
  DB_ASSERT(mode >= SDB_DECLARATION && mode <= SDB_LOADED);
  switch (mode) {
    case SDB_DECLARATION:
      if (sym->s_passreg != 0) {
        // A parameter that arrives in a register is recorded there.
        uint32_t reg = sym->s_reg;
        uint64_t track = sym->s_track;
        sym->s_reg = sym->s_passreg;
        sym->s_track = (sym->s_track | TR_INREG | TR_REGCURRENT) & ~(TR_NOTREG | TR_NOTREG2);
        sdb_var(sym, true);
        sym->s_reg = reg;
        sym->s_track = track;
        return;
      }
      sdb_var(sym, true);
      return;
    case SDB_DEFINITION:
      sdb_var(sym, true);
      return;
    case SDB_STORED:
    case SDB_LOADED:
      sdb_var(sym, false);
      return;
    default:
      return;
  }
}

void sdb_symbolMoved(CgSymbol *sym) { sdb_symbol(sym, SDB_DEFINITION); }

void sdb_funcScopeOpen(CgSymbol *fn) {
  if (!sdb.on || fn == nullptr) return;
  // The function's own record comes right before its scope: the
  // converter makes a function scope of a "{" that follows a function.
  sdb_var(fn, true);
  sdb_printf("{\n");
  writeCollected();
  sdb.collecting = true;
  sdb.owner = -1;
  sdb.opened = SdbPlace{sdb.lastFile, sdb.lastLineGiven};
  if (cg_run.codeOutputOff) return;
  std::vector<CgSymbol *> autos;
  for (CgSymbol *s : symbols(fn->s_locals))
    if (s->s_storage == ST_AUTO) autos.push_back(s);
  std::stable_sort(autos.begin(), autos.end(), autoBefore);
  for (CgSymbol *s : autos) sdb_symbol(s, SDB_DECLARATION);
  for (CgSymbol *s : symbols(fn->s_paramlist)) sdb_symbol(s, SDB_DECLARATION);
  for (CgSymbol *s : symbols(fn->s_localstatics))
    if (s->s_refs != 0) sdb_symbol(s, SDB_DEFINITION);
}

void sdb_funcScopeClose(CgSymbol *fn) {
  if (!sdb.on || fn == nullptr) return;
  writeCollected();
  if (fn->s_lastline != 0) pcode_reader.curLine = fn->s_lastline;
  sdb_line();
  sdb_printf("} %u\n", static_cast<unsigned>(fn->s_autosize));
}

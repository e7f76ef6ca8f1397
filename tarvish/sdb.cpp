// sdb: the reader of the SDB files: the token reader, the module, scope,
// definition, almanac, enum, struct/union and variable records, and the
// variable locations.
#include "sdb.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "machine.h"
#include "msgids.h"
#include "osdep.h"
#include "segment.h"
#include "settings.h"
#include "stringcache.h"
#include "zvdebug.h"

// Builds a tree of SdbSym nodes from SDB text and answers lookups on it. sdb_read_module returns a
// module already read or passes the opened file to sdb_read_stream, which takes the prefix list,
// selects the machine and lets the recursive sdb_parse handle the records. Progress is kept in
// sdb_state: current is the scope that receives new nodes, while line and currentFile are stamped
// on each node as it is made. The global scope must exist before a module is parsed, because
// modules hang below it.
SdbState sdb_state;

namespace {

// Scopes deeper than this are refused: no C source nests its blocks so
// deep, and the walks over the tree stay within the stack.
constexpr unsigned SDB_MAX_DEPTH = 256;

// Indexed by the class number, so the order must follow the values of the class constants. There
// are 15 names; class 14 gives "filename" and class 15 gives null in sdb_sclass_name.
const char *const sclass_names[] = {"null",  "extern",  "global", "static", "auto",
                                    "param", "typedef", "module", "line",   "block",
                                    "func",  "reg",     "struct", "enum",   "filename"};

}  // namespace

const char *sdb_sclass_name(uint32_t sclass) {
  return sclass < sizeof sclass_names / sizeof sclass_names[0] ? sclass_names[sclass] : nullptr;
}

// The node is owned by sdb_state.nodes, so the raw pointers in parent and children stay valid when
// that vector grows. The name is kept as a pointer and must outlive the node, which is why callers
// here pass cached strings. A null name makes a node that is reachable through children but not by
// name.
SdbSym *sdb_new_node(const char *name, uint32_t sclass, SdbSym *parent) {
  sdb_state.nodes.push_back(std::make_unique<SdbSym>());
  SdbSym *s = sdb_state.nodes.back().get();
  s->name = name;
  s->sdb_sclass = sclass;
  s->line = sdb_state.line;
  s->file = sdb_state.currentFile;
  s->parent = parent;
  if (parent) {
    s->index = static_cast<uint32_t>(parent->children.size());
    parent->children.push_back(s);
    // emplace leaves an existing entry alone, so with two children of one name the lookup goes on
    // finding the first.
    if (name) parent->byName.emplace(name, s);
  }
  return s;
}

// Does nothing once the global scope exists, so it may run for each module. The line is set to 0
// meanwhile so that the built-in types carry no source line, then put back.
void sdb_init() {
  if (sdb_state.global) return;
  const MachineDescriptor *m = machine_state.selected;
  uint32_t line = sdb_state.line;
  sdb_state.line = 0;
  sdb_state.global = sdb_new_node(nullptr, sc_module, nullptr);
  // The table ends at an entry with an empty name. Without a selected machine the global scope is
  // made with no types.
  for (const MachBasicType *b = m ? m->basicTypes : nullptr; b && *b->name; ++b) {
    SdbSym *t = sdb_new_node(cache_string(b->name), SC_TYPEDEF, sdb_state.global);
    DbgType *type = type_new();
    DbgTypeElem e;
    e.cls = TY_BASIC;
    e.text = t->name;
    e.value = basic_value(b->kind, b->size);
    type->elems.push_back(e);
    t->sdb_var.va_type = type;
    t->sdb_var.size = b->size;
  }
  sdb_state.line = line;
}

bool sdb_is_asmodule(const SdbSym *module) { return module && module->sdb_sclass == sc_asmodule; }

// Records that the scope continues in another file, as a child node that starts and ends at the
// given line. sdb_new_node takes its line from sdb_state, hence the swap and the restore.
void add_filename_scope(SdbSym *scope, const char *fileName, uint32_t line) {
  if (!scope || !fileName) return;
  uint32_t saved = sdb_state.line;
  sdb_state.line = line;
  SdbSym *f = sdb_new_node(cache_string(fileName), sc_filename, scope);
  f->startLine = f->endLine = line;
  f->file = f->name;
  sdb_state.line = saved;
}

const char *sdb_get_def(const char *key) {
  auto it = sdb_state.defs.find(key ? key : "");
  return it == sdb_state.defs.end() ? nullptr : it->second;
}

bool sdb_has_def(const char *key) { return sdb_get_def(key) != nullptr; }
bool sdb_has_framptr() { return sdb_has_def("frameptr"); }

// The value is converted once and then kept, so a "frameptr" definition read after the first call
// has no effect on the result.
long sdb_frameptr() {
  if (!sdb_state.frameptrRead) {
    const char *v = sdb_get_def("frameptr");
    DB_ASSERT(v != nullptr);
    sdb_state.frameptr = v ? std::strtol(v, nullptr, 10) : 0;
    DB_ASSERT(sdb_state.frameptr > 0);
    sdb_state.frameptrRead = true;
  }
  return sdb_state.frameptr;
}

namespace {

bool is_scope_class(uint32_t c) {
  return c == sc_module || c == sc_asmodule || c == sc_func || c == SC_BLOCK || c == sc_filename;
}

// Searches depth first: the scope's own names, then each nested scope in the order of reading. A
// match deep inside the first child therefore wins over one directly in the second.
SdbSym *find_below(SdbSym *scope, const char *name, unsigned levels) {
  auto it = scope->byName.find(name);
  if (it != scope->byName.end()) return it->second;
  if (levels == 0) return nullptr;
  for (SdbSym *c : scope->children)
    if (is_scope_class(c->sdb_sclass))
      if (SdbSym *s = find_below(c, name, levels - 1)) return s;
  return nullptr;
}

}  // namespace

SdbSym *sdb_find(SdbSym *scope, const char *name) {
  if (!scope || !name) return nullptr;
  // Three levels means the scope itself and up to three generations of scopes below it.
  return find_below(scope, name, 3);
}

// Looks in the scope itself and climbs to the parent only out of transparent blocks, the ones
// read_variable makes for redefinitions. A name of an outer ordinary scope is not found, so an
// inner variable can shadow it.
SdbSym *sdb_lookup_local(SdbSym *scope, const char *name) {
  for (SdbSym *s = scope; s && name; s = s->parent) {
    auto it = s->byName.find(name);
    if (it != s->byName.end()) return it->second;
    if (!s->transparent) break;
  }
  return nullptr;
}

// Gives the first location that is not a register. When the result is false, value and segment are
// left untouched.
bool sdb_first_memory_location(const SdbSym *symbol, uint64_t *value, uint32_t *segment) {
  if (!symbol) return false;
  switch (symbol->sdb_sclass) {
    case SC_EXTERN:
    case SC_STATIC:
    case SC_AUTO:
    case SC_PARAM:
    case SC_TYPEDEF:
    case SC_REG:
      break;
    default:
      return false;
  }
  for (const SdbLoc &l : symbol->sdb_var.va_locations) {
    if (l.kind == LOC_REGISTER) continue;
    *value = l.value;
    *segment = l.segment;
    return true;
  }
  return false;
}

// The scope node of a function holds no location itself; bl_func leads to the function's variable,
// whose first location is returned. The result is 0 when there is none.
uint64_t function_frame_location(const SdbSym *block) {
  DB_ASSERT(block && block->sdb_sclass == sc_func && block->sdb_block.bl_func);
  const SdbSym *f = block ? block->sdb_block.bl_func : nullptr;
  if (!f || f->sdb_var.va_locations.empty()) return 0;
  return f->sdb_var.va_locations.front().value;
}

DbgSymbol *function_entry_symbol(const SdbSym *function) {
  return function && function->name ? symbol_by_name(function->name) : nullptr;
}

DbgSymbol *function_end_symbol(const SdbSym *function) {
  if (!function || !function->name) return nullptr;
  // For a function named main the symbol looked up is "__end_ofmain".
  return symbol_by_name(cache_printf("__end_of%s", function->name));
}

// ---------------------------------------------------------------------------
// Locations

std::string sdb_location_text(const SdbLoc &loc) {
  // Each non-empty text starts with a blank. An address is shown in hex with its segment in
  // brackets, so value 0x1A2B in segment 3 gives " 1A2B[3]"; registers and frame offsets are
  // decimal.
  char buffer[64];
  switch (loc.kind) {
    case LOC_REGISTER:
      std::snprintf(buffer, sizeof buffer, " R%d", static_cast<int>(loc.value));
      return buffer;
    case LOC_ADDRESS:
      std::snprintf(buffer, sizeof buffer, " %lX[%d]", static_cast<unsigned long>(loc.value),
                    static_cast<int>(loc.segment));
      return buffer;
    case LOC_FRAME:
      std::snprintf(buffer, sizeof buffer, " %d", static_cast<int>(loc.value));
      return buffer;
    case LOC_SYMBOL:
      return " unkown";
    default:
      return loc.name ? std::string(" ") + loc.name : std::string();
  }
}

bool type_qualified(const DbgType *type, uint32_t bits) {
  if (!type) return false;
  uint64_t have = 0;
  // Runs from the last element back to the nearest pointer, so qualifiers on the far side of that
  // pointer do not count. All the requested bits must be present, though they may come from
  // several elements.
  for (size_t i = type->elems.size(); i-- > 0;) {
    const DbgTypeElem &e = type->elems[i];
    if (e.cls == TY_POINTER) break;
    if (e.cls == TY_QUALIFIER) have |= e.value;
  }
  return (have & bits) == bits;
}

bool function_is_reentrant(const SdbSym *variable) {
  return variable && is_function_type(variable->sdb_var.va_type) &&
         type_qualified(variable->sdb_var.va_type, 0x40);
}

// Decides whether a location can be used and may change it on the way: a frame location can come
// back as an address. Callers must therefore store or compare loc after this call, not before. A
// symbol that was never resolved to an address is refused.
bool sdb_location_ok(const SdbSym *variable, SdbLoc *loc, const SdbSym *scope) {
  const MachineDescriptor *m = machine_state.selected;
  if (!variable || !loc) return false;
  switch (loc->kind) {
    case LOC_ADDRESS:
      return true;
    case LOC_REGISTER:
      // Without a selected machine there is no limit to test against, so registers are refused.
      return m && loc->value < m->registerLimit;
    case LOC_FRAME:
      break;
    default:
      return false;
  }
  while (scope && scope->sdb_sclass == SC_BLOCK) scope = scope->parent;
  // A frame offset has meaning only inside a function, so nested blocks are climbed first and
  // whatever they stand in must be a function scope.
  if (!scope || scope->sdb_sclass != sc_func) return false;
  // In a reentrant function, autos and parameters keep their frame offset and the symbol lookup
  // below is skipped.
  if ((variable->sdb_sclass == SC_AUTO || variable->sdb_sclass == SC_PARAM) &&
      function_is_reentrant(scope->sdb_block.bl_func))
    return true;
  DbgSymbolInfo info;
  // A name containing '@' that is a known global symbol has a fixed place, so the frame offset is
  // replaced by the symbol's address and segment. Otherwise the offset stays as it was given.
  if (loc->name && std::strchr(loc->name, '@') && global_symbol_info(loc->name, &info)) {
    loc->kind = LOC_ADDRESS;
    loc->value = info.value;
    loc->segment = info.segment;
  }
  return true;
}

// Works on a copy because sdb_location_ok may rewrite the location, and it is the rewritten one
// that is stored. Function variables are stored unchecked. A refused location leaves the variable
// in the tree without it.
bool check_location(SdbSym *variable, const SdbLoc &given) {
  SdbLoc loc = given;
  if (!is_function_type(variable->sdb_var.va_type) &&
      !sdb_location_ok(variable, &loc, variable->parent)) {
    alert_msg(msg::invalid_variable_location_detected, variable->name,
              sdb_location_text(loc).c_str());
    return false;
  }
  variable->sdb_var.va_locations.push_back(loc);
  if (tarv_settings.verbosity >= 1)
    std::fprintf(stderr, "Added location to '%s': %s\n", variable->name,
                 sdb_location_text(loc).c_str());
  return true;
}

// ---------------------------------------------------------------------------
// The reader

namespace {

// Line and column are those of the token's first character, for use in messages. In a position
// record, text holds the digits of the line number.
struct Token {
  std::string text;
  uint32_t line = 0, column = 0;
  bool position = false;     // a position record: the line number and the file after it
  std::string positionFile;  // empty when none
};

// The whole file is held in text and cut into tokens at white space. There is room for one
// pushed-back token, so a second pushBack before the next read would overwrite the first.
struct SdbReader {
  std::string text;
  size_t pos = 0;
  uint32_t line = 1, column = 1;
  const char *name = nullptr;
  Token pushed;
  bool hasPushed = false;

  // Moves one character on and keeps line and column in step. The caller must have checked that
  // pos is inside the text.
  void advance() {
    if (text[pos] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    ++pos;
  }

  // The next token, or false at the end of the file.
  bool next(Token &t) {
    // A pushed-back token is handed out first, with the line and column it had when it was first
    // read.
    if (hasPushed) {
      t = pushed;
      hasPushed = false;
      return true;
    }
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) advance();
    if (pos >= text.size()) return false;
    t = Token{};
    t.line = line;
    t.column = column;
    // A double quote opens a position record and has no closing partner: "12 /src/a.c gives text
    // 12 and positionFile /src/a.c. Blanks inside the file name are kept, those at its end are
    // dropped, including a carriage return.
    if (text[pos] == '"') {
      t.position = true;
      advance();
      while (pos < text.size() && text[pos] != '\n' &&
             !std::isspace(static_cast<unsigned char>(text[pos]))) {
        t.text.push_back(text[pos]);
        advance();
      }
      // The rest of the text line is the file name.
      while (pos < text.size() && text[pos] != '\n' &&
             std::isspace(static_cast<unsigned char>(text[pos])))
        advance();
      while (pos < text.size() && text[pos] != '\n') {
        t.positionFile.push_back(text[pos]);
        advance();
      }
      while (!t.positionFile.empty() &&
             std::isspace(static_cast<unsigned char>(t.positionFile.back())))
        t.positionFile.pop_back();
      return true;
    }
    // Only white space ends a plain token, so a closing bracket is recognised only when it stands
    // alone; "5]" would be one token.
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) {
      t.text.push_back(text[pos]);
      advance();
    }
    return true;
  }

  void pushBack(const Token &t) {
    pushed = t;
    hasPushed = true;
  }
};

[[noreturn]] void syntax_error(const SdbReader &r, const Token &t) {
  alert_fatal(msg::syntax_error_at_token_in_sdb, t.text.c_str(), r.name, t.line, t.column);
}

[[noreturn]] void missing_close(const SdbReader &r) {
  alert_fatal(msg::missing_in_sdb_file_line_column, ']', r.name, r.line, r.column);
}

// The next field of a record: the end of the file is a missing "]", an
// early "]" a syntax error.
Token field(SdbReader &r) {
  Token t;
  if (!r.next(t)) missing_close(r);
  if (t.text == "]" && !t.position) syntax_error(r, t);
  return t;
}

void end_of_record(SdbReader &r) {
  Token t;
  if (!r.next(t)) missing_close(r);
  if (t.text != "]")
    alert_fatal(msg::missing_in_sdb_file_line_column, ']', r.name, t.line, t.column);
}

// Skips to the end of the record ("]" or the end of the file).
void skip_record(SdbReader &r) {
  Token t;
  while (r.next(t))
    if (t.text == "]") return;
}

// Accepts an optional sign followed by digits only. An empty string and a lone sign are not
// numbers.
bool is_number(const std::string &s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Text without leading digits gives 0, trailing characters are ignored and values out of range
// stick at the 64-bit limits. Where that matters, callers test is_number first.
int64_t number_of(const std::string &s) {
  errno = 0;
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  return static_cast<int64_t>(v);
}

// Clamps to 32 bits: negative values become 0, values too large become UINT32_MAX.
uint32_t size_of(const std::string &s) {
  int64_t v = number_of(s);
  return v < 0 ? 0 : v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

// A number followed by "a": an array of that many elements.
bool array_count(const std::string &s, uint64_t *count) {
  // "10a" gives 10, while a lone "a" or a plain "10" is not an array count. The count is written
  // only on success.
  if (s.size() < 2 || s.back() != 'a' || !is_number(s.substr(0, s.size() - 1))) return false;
  int64_t v = number_of(s.substr(0, s.size() - 1));
  *count = v < 0 ? 0 : static_cast<uint64_t>(v);
  return true;
}

void add_array(DbgType *type, uint64_t count) {
  DbgTypeElem e;
  e.cls = TY_ARRAY;
  e.value = count;
  e.text = cache_printf("[%lu]", static_cast<unsigned long>(count));
  type->elems.push_back(e);
}

void note_line(SdbSym *scope, uint32_t line) {
  if (scope->startLine == 0 && scope->endLine == 0) {
    scope->startLine = scope->endLine = line;
    return;
  }
  scope->startLine = std::min(scope->startLine, line);
  scope->endLine = std::max(scope->endLine, line);
}

void almanac_record(SdbReader &r) {
  Token kind = field(r);
  std::vector<std::pair<const char *, long>> *table = nullptr;
  if (kind.text == "m")
    table = &sdb_state.almanacM;
  else if (kind.text == "r")
    table = &sdb_state.almanacR;
  if (!table) {
    alert_printf("E", "Unknown almanac in .SDB file %s", r.name);
    skip_record(r);
    return;
  }
  // Names are numbered from 0 upward, and "name=value" restarts the count there: A B=5 C gives A
  // 0, B 5 and C 6. Entries added before a malformed one stay in the table.
  long next = 0;
  Token t;
  for (;;) {
    if (!r.next(t)) {
      alert_printf("E", "malformed almanac in .SDB file %s", r.name);
      return;
    }
    if (t.text == "]") return;
    std::string name = t.text;
    size_t eq = name.find('=');
    if (eq != std::string::npos) {
      std::string value = name.substr(eq + 1);
      name.resize(eq);
      if (name.empty() || !is_number(value)) {
        alert_printf("E", "malformed almanac in .SDB file %s", r.name);
        skip_record(r);
        return;
      }
      next = static_cast<long>(number_of(value));
    }
    table->emplace_back(cache_string(name.c_str()), next);
    // Stays at LONG_MAX because adding 1 there would overflow a signed long.
    next = next == LONG_MAX ? next : next + 1;
  }
}

void define_record(SdbReader &r) {
  Token key, value, close;
  // The chain stops at the first token that doesn't fit, so close is still empty when the record
  // ended early. Its "]" is then already consumed and nothing needs pushing back.
  bool ok = r.next(key) && key.text != "]" && r.next(value) && value.text != "]" && r.next(close) &&
            close.text == "]";
  if (!ok) {
    alert_msg(msg::malformed_define_in_sdb_file, r.name);
    // whatever stood in the place of the "]" is read as the next record
    if (!close.text.empty() && close.text != "]") r.pushBack(close);
    return;
  }
  // A later definition of the same key replaces the earlier one.
  sdb_state.defs[key.text] = cache_string(value.text.c_str());
}

// The tag of an enum or struct record: an existing tag of that class
// without a body is filled in, otherwise a new tag is made.
SdbSym *tag_for(const std::string &name, uint32_t sclass) {
  SdbSym *tag = sdb_lookup_local(sdb_state.current, name.c_str());
  if (tag && tag->sdb_sclass == sclass) {
    // A struct counts as having a body once it has a member list, even an empty one; an enum needs
    // at least one enumerator. A second full definition in the same scope thus gets a node of its
    // own and leaves the first intact.
    bool empty = sclass == SC_ENUM ? tag->enumerators.empty() : tag->members == nullptr;
    if (empty) return tag;
  }
  return sdb_new_node(cache_string(name.c_str()), sclass, sdb_state.current);
}

void enum_record(SdbReader &r) {
  Token tag = field(r);
  SdbSym *e = tag_for(tag.text, SC_ENUM);
  Token decl = field(r);
  // A single dot stands for "no name" here, as it does in the struct records and their members.
  e->declName = decl.text == "." ? nullptr : cache_string(decl.text.c_str());
  bool sized = false;
  Token t;
  for (;;) {
    if (!r.next(t)) missing_close(r);
    if (t.text == "]") break;
    // A backquote marks a type rather than an enumerator. If its first element is a basic type,
    // that type's size becomes the size of the enum.
    if (t.text[0] == '`') {
      DbgType *type = parse_type(t.text.c_str());
      const DbgTypeElem *top = type && !type->elems.empty() ? &type->elems.front() : nullptr;
      if (top && top->cls == TY_BASIC) {
        e->tagSize = basic_size(*top);
        sized = true;
      }
      continue;
    }
    Token value = field(r);
    e->enumerators.push_back(SdbEnumerator{cache_string(t.text.c_str()), number_of(value.text)});
  }
  std::vector<int64_t> values;
  for (const SdbEnumerator &n : e->enumerators) values.push_back(n.value);
  // Called even when the size came from a type, because it also fills in enumSign.
  uint32_t size = enum_size(values, &e->enumSign);
  if (!sized) e->tagSize = size;
}

// Structs and unions share the class SC_STRUCT and differ only in isUnion. The fields come as tag,
// declared name and size, followed by the members up to the "]".
void struct_record(SdbReader &r, bool isUnion) {
  Token tag = field(r);
  SdbSym *s = tag_for(tag.text, SC_STRUCT);
  s->isUnion = isUnion;
  Token decl = field(r);
  s->declName = decl.text == "." ? nullptr : cache_string(decl.text.c_str());
  s->tagSize = size_of(field(r).text);
  s->members = member_list_new();
  Token t;
  for (;;) {
    if (!r.next(t)) missing_close(r);
    if (t.text == "]") break;
    SdbMember m;
    m.type = parse_type(t.text.c_str());
    Token name = field(r);
    uint64_t count = 0;
    // The count is optional, so a numeric token here can't be the member's name and the name
    // follows it. "3a" makes the member an array of 3, while a plain "3" is read and dropped.
    if (is_number(name.text) || array_count(name.text, &count)) {
      // the element count of the member (an array with "a")
      if (count && m.type) add_array(m.type, count);
      name = field(r);
    }
    m.name = name.text == "." ? nullptr : cache_string(name.text.c_str());
    m.size = size_of(field(r).text);
    m.offset = number_of(field(r).text);
    Token bits;
    // The bit field part is optional too: ":3:5" is width 3 at bit offset 5. The extra %c makes
    // text after the second number fail the match. Anything else belongs to the next member or is
    // the closing bracket, so it goes back to the reader.
    if (r.next(bits)) {
      unsigned width = 0, offset = 0;
      char extra = 0;
      if (bits.text[0] == ':' &&
          std::sscanf(bits.text.c_str(), ":%u:%u%c", &width, &offset, &extra) == 2) {
        m.bitWidth = width;
        m.bitOffset = offset;
      } else {
        r.pushBack(bits);
      }
    }
    s->members->members.push_back(m);
  }
}

int storage_class(const std::string &letter) {
  if (letter.size() != 1) return -1;
  switch (letter[0]) {
    case 'a':
      return SC_AUTO;
    case 'e':
      return SC_EXTERN;
    case 'p':
      return SC_PARAM;
    case 'r':
      return SC_REG;
    case 's':
      return SC_STATIC;
    case 't':
      return SC_TYPEDEF;
    default:
      return -1;
  }
}

// Unresolved symbols are compared by name because they have no value yet; other kinds by value and
// segment. The start line counts too, so the same place noted at another line is a different
// location.
bool same_location(const SdbLoc &a, const SdbLoc &b) {
  if (a.file != b.file || a.startLine != b.startLine || a.endLine != b.endLine || a.kind != b.kind)
    return false;
  if (a.kind == LOC_SYMBOL)
    return (a.name == b.name) || (a.name && b.name && std::strcmp(a.name, b.name) == 0);
  return a.value == b.value && a.segment == b.segment;
}

// Links a record to what follows it within one scope. Each call of sdb_parse has its own, so
// nested scopes don't disturb the outer one.
struct ParseState {
  SdbSym *lastFunction = nullptr;  // a function variable read last
  SdbSym *lastClosed = nullptr;    // the nested scope that ended last
  SdbRedefinitions redefinitions;  // of this scope
};

// Stamps the current file and line and takes the next number from a counter that runs on across
// modules. The number is used up even if the location is refused later.
SdbLoc new_location(uint32_t kind) {
  SdbLoc l;
  l.file = sdb_state.currentFile ? sdb_state.currentFile : cache_string("nofile");
  l.startLine = sdb_state.line;
  l.kind = kind;
  l.number = sdb_state.locationCount++;
  return l;
}

// Tries to turn the name into an address at once. If the symbol is unknown the kind stays
// LOC_SYMBOL, which sdb_location_ok refuses for anything but a function.
void symbol_location(SdbLoc &loc, const char *name) {
  loc.kind = LOC_SYMBOL;
  loc.name = cache_string(name);
  DbgSymbolInfo info;
  if (global_symbol_info(loc.name, &info)) {
    loc.kind = LOC_ADDRESS;
    loc.value = info.value;
    loc.segment = info.segment;
  }
}

}  // namespace

namespace {

// Reads the whole record before judging it, so returning null drops only this variable and the
// parser goes on with the next record. A bad storage class ends the program instead. Typedefs have
// no location field, which is why their record closes one field earlier.
SdbSym *read_variable(SdbReader &r, ParseState &ps) {
  Token nameTok = field(r);
  Token second = field(r);
  Token typeTok = field(r);
  DbgType *type = parse_type(typeTok.text.c_str());
  Token sizeTok = field(r);
  uint64_t count = 0;
  if (array_count(sizeTok.text, &count) && type) add_array(type, count);
  Token classTok = field(r);
  int sclass = storage_class(classTok.text);
  if (sclass < 0)
    alert_fatal(msg::bad_storage_class_in_sdb_file, classTok.text.c_str(), r.name, classTok.line,
                classTok.column);
  const char *name = cache_string(nameTok.text.c_str());
  uint32_t size = 0;
  bool hasLocation = false;
  SdbLoc loc;
  if (sclass == SC_TYPEDEF) {
    size = size_of(field(r).text);
    end_of_record(r);
  } else {
    size = size_of(field(r).text);
    Token where = field(r);
    end_of_record(r);
    const std::string &w = where.text;
    // The register test comes first, so a register name wins whatever the storage class is. Only
    // the register class insists on one.
    int reg = register_number(w.c_str());
    hasLocation = true;
    if (reg >= 0) {
      loc = new_location(LOC_REGISTER);
      loc.value = static_cast<uint64_t>(reg);
      loc.name = cache_string(w.c_str());
    } else if (sclass == SC_REG) {
      alert_msg(msg::unknown_register_name, w.c_str());
      return nullptr;
    } else if (sclass == SC_AUTO || sclass == SC_PARAM) {
      loc = new_location(LOC_FRAME);
      loc.value = static_cast<uint64_t>(number_of(w));
      // The variable's name goes along because sdb_location_ok looks for '@' in it to find a fixed
      // address.
      loc.name = name;
    } else if (sclass == SC_STATIC) {
      loc = new_location(LOC_SYMBOL);
      // Here the symbol comes from the location field, with its first letter replaced by an
      // underscore: "Gcount" becomes "_count". In the other case the variable's own name is the
      // symbol.
      if (name[0] == 'F' && std::isalpha(static_cast<unsigned char>(w[0])))
        symbol_location(loc, cache_printf("_%s", w.c_str() + 1));
      else
        symbol_location(loc, name);
    } else if (w[0] == '@') {
      loc = new_location(LOC_ADDRESS);
      loc.value = static_cast<uint64_t>(number_of(w.substr(1)));
      loc.segment = tarv_settings.fakeAbsSegment;
    } else {
      loc = new_location(LOC_SYMBOL);
      symbol_location(loc, name);
    }
    // The low three bits of the address give the bit within the byte: address 0x83 is bit 3. The
    // address itself is not changed.
    if (loc.kind == LOC_ADDRESS && type && is_bit_type(type))
      type->bitPosition = static_cast<uint32_t>(loc.value & 7);
  }
  SdbSym *scope = sdb_state.current;
  // Autos and parameters need a function or block around them, so those found directly in a module
  // are dropped.
  if ((sclass == SC_AUTO || sclass == SC_PARAM) &&
      (scope->sdb_sclass == sc_module || scope->sdb_sclass == sc_asmodule))
    return nullptr;

  SdbSym *var = sdb_lookup_local(scope, name);
  if (!var) {
    var = sdb_new_node(name, static_cast<uint32_t>(sclass), scope);
    var->sdb_var.va_type = type;
    var->sdb_var.size = size;
    var->sdb_var.secondName = cache_string(second.text.c_str());
    if (hasLocation) check_location(var, loc);
  } else if (var->sdb_sclass != static_cast<uint32_t>(sclass)) {
    alert_msg(msg::inconsistent_storage_class_for_variable, name);
    return nullptr;
  } else {
    uint32_t oldSize = var->sdb_var.size;
    // A later declaration of an extern or static may complete an earlier one: size 0 followed by
    // size 20 takes over the new type and size. A smaller size leaves the old ones in place.
    if ((sclass == SC_EXTERN || sclass == SC_STATIC) && size >= oldSize) {
      var->sdb_var.va_type = type;
      var->sdb_var.size = size;
    }
    if (hasLocation) {
      // This must come before the comparison with the known locations, since it may turn a frame
      // offset into an address and the stored ones have been through the same change.
      bool valid = is_function_type(var->sdb_var.va_type) || sdb_location_ok(var, &loc, scope);
      bool known = false;
      for (const SdbLoc &l : var->sdb_var.va_locations) known = known || same_location(l, loc);
      if (!valid) {
        alert_msg(msg::invalid_variable_location_detected, name, sdb_location_text(loc).c_str());
      } else if (!known) {
        // A new location for a known variable either ends the previous location at the current
        // line and is added behind it, or, with fakeRedefinitions, goes to a second variable in a
        // block of its own.
        if (!tarv_settings.fakeRedefinitions) {
          if (!var->sdb_var.va_locations.empty())
            var->sdb_var.va_locations.back().endLine = sdb_state.line;
          var->sdb_var.va_locations.push_back(loc);
          if (tarv_settings.verbosity >= 1)
            std::fprintf(stderr, "Added location to '%s': %s\n", name,
                         sdb_location_text(loc).c_str());
        } else {
          SdbSym *block = sdb_new_node(nullptr, SC_BLOCK, scope);
          // Being transparent, the block lets a lookup from inside climb to the scope around it.
          // Its end line is provisional until sdb_parse closes that scope.
          block->transparent = true;
          block->startLine = block->endLine = sdb_state.line;
          block->inlineOffset = sdb_state.inlineOffset;
          ps.redefinitions.blocks.push_back(block);
          SdbSym *again = sdb_new_node(name, static_cast<uint32_t>(sclass), block);
          again->sdb_var.va_type = type;
          again->sdb_var.size = size;
          again->sdb_var.secondName = cache_string(second.text.c_str());
          check_location(again, loc);
          var = again;
        }
      }
    }
    if (size != oldSize)
      alert_msg(msg::inconsistent_size_vs_for_variable, static_cast<int>(oldSize),
                static_cast<int>(size), name);
  }
  if (sclass == SC_AUTO || sclass == SC_PARAM) var->inlineOffset = sdb_state.inlineOffset;
  return var;
}

void position_record(SdbReader &r, const Token &t, SdbSym *scope) {
  if (!is_number(t.text)) syntax_error(r, t);
  int64_t line = number_of(t.text);
  // Clamped to 32 bits. From here on, new nodes and locations carry this line.
  sdb_state.line = line < 0 ? 0 : line > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(line);
  note_line(scope, sdb_state.line);
  if (t.positionFile.empty()) return;
  const char *file = t.positionFile[0] == '/' ? cache_string(t.positionFile.c_str())
                                              : cache_absolutePath(t.positionFile.c_str());
  // Names are made absolute before this test, so a file named again adds no node. Only a real
  // change of file makes a filename scope.
  if (sdb_state.currentFile && std::strcmp(file, sdb_state.currentFile) == 0) return;
  sdb_state.currentFile = file;
  add_filename_scope(scope, file, sdb_state.line);
}

// Reads one scope and calls itself for each nested one. While it runs, sdb_state.current is this
// scope, and the parent is put back at the end. A "}" or the end of the file ends the scope. The
// module has depth 0, so depth 257 is the first one refused.
SdbSym *sdb_parse(SdbReader &r, unsigned depth, uint32_t sclass, const char *name,
                  SdbSym *function) {
  if (depth > SDB_MAX_DEPTH)
    alert_fatal(msg::scopes_nested_too_deeply_more_than, SDB_MAX_DEPTH, r.name, r.line, r.column);
  SdbSym *parent = sdb_state.current;
  SdbSym *scope = sdb_new_node(name, sclass, parent);
  scope->startLine = scope->endLine = sdb_state.line;
  scope->inlineOffset = sdb_state.inlineOffset;
  if (sclass == sc_func) scope->sdb_block.bl_func = function;
  sdb_state.current = scope;
  ParseState ps;
  Token t;
  while (r.next(t)) {
    if (t.position) {
      position_record(r, t, scope);
      continue;
    }
    const std::string &k = t.text;
    if (k == "}") break;
    if (is_number(k)) {
      // Bare numbers belong to the record before them. After a function variable they set its
      // start line, the last number winning; after a closed scope up to four are kept in numbers
      // and the rest are dropped.
      int64_t v = number_of(k);
      if (ps.lastFunction) {
        ps.lastFunction->startLine =
            v < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(v, UINT32_MAX));
      } else if (ps.lastClosed && ps.lastClosed->numberCount < 4) {
        ps.lastClosed->numbers[ps.lastClosed->numberCount++] = v;
      }
      continue;
    }
    // The function is taken out before the record is handled, so a "{" opens its body only if no
    // other record comes between. Numbers and position records don't break the link, as they are
    // dealt with above. Any other "{" opens a plain block.
    SdbSym *function = ps.lastFunction;
    ps.lastFunction = nullptr;
    ps.lastClosed = nullptr;
    if (k == "[a") {
      almanac_record(r);
    } else if (k == "[d") {
      define_record(r);
    } else if (k == "[e") {
      enum_record(r);
    } else if (k == "[s" || k == "[u") {
      struct_record(r, k == "[u");
    } else if (k == "[v") {
      SdbSym *var = read_variable(r, ps);
      if (var && is_function_type(var->sdb_var.va_type)) {
        ps.lastFunction = var;
        // The offset comes from a symbol such as "_inlined$main" and is 0 without one. It is
        // passed on to the scopes, autos and parameters that follow.
        DbgSymbol *inl = symbol_by_name(cache_printf("_inlined$%s", var->name));
        sdb_state.inlineOffset = inl ? static_cast<int64_t>(inl->value) : 0;
        var->inlineOffset = sdb_state.inlineOffset;
      }
    } else if (k == "{") {
      SdbSym *nested = sdb_parse(r, depth + 1, function ? sc_func : SC_BLOCK,
                                 function ? function->name : nullptr, function);
      // The parent's line range grows to cover the nested scope.
      note_line(scope, nested->startLine);
      note_line(scope, nested->endLine);
      ps.lastClosed = nested;
      // Back at module level the function is over, so its offset must not reach the next one.
      if (scope->sdb_sclass == sc_module || scope->sdb_sclass == sc_asmodule)
        sdb_state.inlineOffset = 0;
    } else {
      syntax_error(r, t);
    }
  }
  // Redefinitions hold to the end of their scope, and that line is known only now.
  for (SdbSym *b : ps.redefinitions.blocks) b->endLine = sdb_state.line;
  sdb_state.current = parent;
  return scope;
}

}  // namespace

SdbSym *sdb_read_stream(FILE *stream, const char *sdbName, const char *moduleName) {
  SdbReader r;
  r.name = sdbName;
  char buffer[65536];
  size_t n;
  while (stream && (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) r.text.append(buffer, n);
  // A null stream leaves the text empty as well, so a missing file and a blank one take the same
  // path.
  bool empty = r.text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
  // The hook has to be in place before machine_select is called, because the global scope is
  // required right after it. A hook set earlier is kept.
  if (!machine_state.createGlobalScope)
    machine_state.createGlobalScope = [](const MachineDescriptor *) { sdb_init(); };
  // Only the position state starts afresh for each file; definitions, almanacs and the location
  // counter carry on.
  sdb_state.line = 0;
  sdb_state.currentFile = nullptr;
  sdb_state.inlineOffset = 0;
  sdb_state.fileName = sdbName;
  if (empty) {
    // An empty prefix list names no family: without a machine selected
    // already or by -P there is nothing to build the module on, and nothing
    // wrong with the input either.
    if (!machine_state.selected && !machine_for_processor(machine_state.processor)) return nullptr;
    if (!machine_select({}) || !sdb_state.global) return nullptr;
    SdbSym *m = sdb_new_node(cache_string(moduleName), sc_asmodule, sdb_state.global);
    // Stored under the SDB path, the key sdb_read_module searches for. The returns of null above
    // store nothing, so such a file is tried again on the next request.
    sdb_state.modules[sdbName] = m;
    return m;
  }
  Token t;
  // The prefix list must be the first record, since the machine has to be known before types and
  // registers can be read.
  if (!r.next(t) || t.text != "[p") alert_fatal(msg::invalid_syntax_for_prefix_list_in, sdbName);
  std::vector<const char *> prefixes;
  for (;;) {
    if (!r.next(t)) alert_fatal(msg::invalid_syntax_for_prefix_list_in, sdbName);
    if (t.text == "]") break;
    prefixes.push_back(cache_string(t.text.c_str()));
  }
  if (!machine_select(prefixes) || !sdb_state.global) return nullptr;
  bool ieeeFloat = false, ieeeDouble = false;
  for (const char *p : prefixes) {
    // An unknown prefix is reported and the reading goes on.
    if (!machine_prefix_known(p)) alert_msg(msg::unknown_prefix_in_sdb_file, p, sdbName);
    ieeeFloat = ieeeFloat || std::strcmp(p, "IEEE_FLT") == 0;
    ieeeDouble = ieeeDouble || std::strcmp(p, "IEEE_DBL") == 0;
  }
  // The basic types "f" and "d" take 4 bytes when the file lists IEEE_FLT or IEEE_DBL
  // respectively, otherwise 3. This must be settled before the records below are parsed. Type and
  // node both hold the size, so they are changed together.
  for (const char *basic : {"f", "d"}) {
    auto it = sdb_state.global->byName.find(basic);
    if (it == sdb_state.global->byName.end() || !it->second->sdb_var.va_type) continue;
    bool ieee = basic[0] == 'f' ? ieeeFloat : ieeeDouble;
    DbgTypeElem &e = it->second->sdb_var.va_type->elems.front();
    e.value = basic_value(basic_kind(e), ieee ? 4 : 3);
    it->second->sdb_var.size = ieee ? 4 : 3;
  }
  // Makes the module a child of the global scope; sdb_parse takes its parent from here.
  sdb_state.current = sdb_state.global;
  SdbSym *module = sdb_parse(r, 0, sc_module, cache_string(moduleName), nullptr);
  sdb_state.current = nullptr;
  sdb_state.modules[sdbName] = module;
  return module;
}

// Modules are looked up by the absolute path of the SDB file, so different spellings of one object
// path that lead to the same file share one module and the file is parsed once.
SdbSym *sdb_read_module(const char *objectName) {
  const char *sdbName = cache_absolutePath(cache_replaceExt(objectName, "sdb"));
  auto it = sdb_state.modules.find(sdbName);
  if (it != sdb_state.modules.end()) return it->second;
  FILE *f = std::fopen(osdep_boundedInput(sdbName, OSDEP_MAX_INPUT), "r");
  // Without an SDB file the module is an assembler module that holds only
  // what the map says of it.
  SdbSym *m = sdb_read_stream(f, sdbName, objectName);
  // The file may not have opened, and fclose must not be given null.
  if (f) std::fclose(f);
  return m;
}

// sdb_dump: the readable listing of the scope model, and the searches of
// the scope tree by source line.
#include <cstdio>
#include <cstring>

#include "sdb.h"

namespace {

// Prints the scope tree as indented text and finds the innermost function or block around a source
// line. sdb_dump walks the children of a scope, hands variables and address ranges to two helpers,
// and calls itself for nested scopes. The searches read the same tree: find_scope_at picks a
// function or block by file and line, then lets find_block descend from there. Nothing here
// changes the tree, and ranges show as "None" until they have been computed.
bool is_variable_class(uint32_t c) {
  return c == SC_EXTERN || c == SC_STATIC || c == SC_AUTO || c == SC_PARAM || c == SC_TYPEDEF ||
         c == SC_REG;
}

// Completes the line that sdb_dump began for a function or block, so the newline has to come from
// here.
void dump_ranges(FILE *out, const SdbSym *s) {
  std::fprintf(out, "%d-%d", static_cast<int>(s->startLine), static_cast<int>(s->endLine));
  if (s->transparent) std::fputs(" (faked)", out);
  std::fputs(" ranges:", out);
  if (s->ranges.empty()) std::fputs(" None", out);
  for (const DbgAddrRange &r : s->ranges) std::fprintf(out, " 0x%X-0x%X", r.low, r.high);
  std::fputc('\n', out);
}

void dump_variable(FILE *out, const SdbSym *s) {
  std::fprintf(out, "%s `", s->name ? s->name : "");
  type_print(out, s->sdb_var.va_type);
  const auto &locs = s->sdb_var.va_locations;
  for (const SdbLoc &l : locs) {
    std::fputs(sdb_location_text(l).c_str(), out);
    // The file and lines tell several locations of one variable apart; a single location is
    // printed bare.
    if (locs.size() > 1)
      std::fprintf(out, "[%s:%d-%d]", l.file ? l.file : "", static_cast<int>(l.startLine),
                   static_cast<int>(l.endLine));
  }
  if (s->sdb_sclass == SC_STATIC && s->sdb_var.secondName)
    std::fprintf(out, " %s", s->sdb_var.secondName);
  std::fprintf(out, " %d\n", static_cast<int>(s->line));
}

}  // namespace

void sdb_dump(FILE *out, const SdbSym *scope, int indent) {
  if (!scope) return;
  for (const SdbSym *s : scope->children) {
    std::fprintf(out, "%*s", indent, "");
    uint32_t c = s->sdb_sclass;
    if (c > sc_asmodule) {
      std::fprintf(out, "sclass?? = %d\n", static_cast<int>(c));
      continue;
    }
    // sc_asmodule passes the check above but has no name, so its line begins directly with the
    // quoted module name.
    if (const char *n = sdb_sclass_name(c)) std::fprintf(out, "%s: ", n);
    switch (c) {
      case sc_module:
      case sc_asmodule:
        std::fprintf(out, "\"%s\" %d-%d\n", s->name ? s->name : "", static_cast<int>(s->startLine),
                     static_cast<int>(s->endLine));
        break;
      case sc_func:
        std::fprintf(out, "%s() ", s->name ? s->name : "");
        break;
      case SC_STRUCT:
        if (s->declName) std::fprintf(out, "(%s)", s->declName);
        std::fputs(" = {", out);
        if (s->members)
          for (const SdbMember &m : s->members->members) {
            std::fprintf(out, " %s `", m.name ? m.name : "");
            type_print(out, m.type);
          }
        std::fputs(" }\n", out);
        break;
      case SC_ENUM:
        if (s->declName) std::fprintf(out, "(%s)", s->declName);
        std::fputs(" = {", out);
        for (const SdbEnumerator &e : s->enumerators)
          std::fprintf(out, " %s=%ld", e.name, static_cast<long>(e.value));
        std::fputs(" }\n", out);
        break;
      case sc_filename:
        std::fprintf(out, "\"%s\"\n", s->name ? s->name : "");
        break;
      default:
        if (is_variable_class(c)) dump_variable(out, s);
        break;
    }
    if (c == sc_func || c == SC_BLOCK) dump_ranges(out, s);
    if (c == sc_module || c == sc_asmodule || c == sc_func || c == SC_BLOCK) {
      std::fprintf(out, "%*s{\n", indent, "");
      sdb_dump(out, s, indent + 4);
      std::fprintf(out, "%*s}\n", indent, "");
    }
  }
}

void sdb_dump_global() {
  if (!sdb_state.global) return;
  std::fputs("\nGlobal block:\n\n", stderr);
  sdb_dump(stderr, sdb_state.global, 0);
  std::fputc('\n', stderr);
}

namespace {

bool spans(const SdbSym *s, uint32_t line) { return s->startLine <= line && line <= s->endLine; }

}  // namespace

SdbSym *find_block(SdbSym *scope, uint32_t line, uint32_t *index) {
  if (!scope) return nullptr;
  for (SdbSym *c : scope->children) {
    uint32_t k = c->sdb_sclass;
    if (k != sc_func && k != SC_BLOCK && k != sc_module && k != sc_asmodule && k != sc_filename)
      continue;
    // Modules and file-name scopes are entered whatever their lines, since only a function or
    // block can be the answer.
    if ((k == sc_func || k == SC_BLOCK) && !spans(c, line)) continue;
    if (SdbSym *inner = find_block(c, line, index)) return inner;
    if (k == sc_func || k == SC_BLOCK) {
      if (index) *index = c->index;
      return c;
    }
  }
  return nullptr;
}

SdbSym *find_scope_at(SdbSym *scope, const char *fileName, uint32_t line) {
  if (!scope || !fileName) return nullptr;
  for (SdbSym *m : scope->children) {
    if (m->sdb_sclass != sc_module && m->sdb_sclass != sc_asmodule) continue;
    // the part of the module after the file-name scope of that file
    bool inFile = m->file && std::strcmp(m->file, fileName) == 0;
    for (SdbSym *c : m->children) {
      if (c->sdb_sclass == sc_filename) {
        // A file-name scope governs the siblings after it until the next one, so the wanted file
        // can be switched on and off several times within a module.
        inFile = c->name && std::strcmp(c->name, fileName) == 0;
        continue;
      }
      if (!inFile || (c->sdb_sclass != sc_func && c->sdb_sclass != SC_BLOCK) || !spans(c, line))
        continue;
      SdbSym *inner = find_block(c, line, nullptr);
      return inner ? inner : c;
    }
  }
  return nullptr;
}

SdbSym *find_scope_at_global(const char *fileName, uint32_t line) {
  return find_scope_at(sdb_state.global, fileName, line);
}

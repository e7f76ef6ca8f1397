/*
 * Turns assembly text into numbered listing lines with address and code fields, splits long lines
 * and counts the lines of a page, with a parallel copy for the relocatable listing while that is
 * active. list_start comes first, since it clears the queue and the pending address. After that,
 * an address and code fields are stored in asm_list, and the next list_line prints and drops them.
 * A pageLines of 0 makes the next line write a header first. list_symbolTable ends the listing
 * with the referenced symbols in columns.
 */
#include "listing.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "asmemit.h"
#include "asmstate.h"
#include "stringcache.h"
#include "objout.h"
#include "symtab.h"

AsmListState asm_list;

void list_put(const char *text) {
  if (!asm_list.out) return;
  fputs(text, asm_list.out);
  if (rlf_active()) lrtext_write(text);
}

namespace {

// The end of one listing or symbol-table line: with paging, a page ends
// four lines before its length.
void endLine() {
  ++asm_list.pageLines;
  if (asm_list.length > 0 && asm_list.pageLines >= asm_list.length - 4) {
    list_put("\f");
    asm_list.pageLines = 0;
  }
}

// The first lines of a page under `heading`.
void headerLine(const char *heading) {
  AsmListState &l = asm_list;
  if (l.length > 0) {
    ++l.page;
    int field = l.width - 40 - static_cast<int>(l.version.size());
    list_put(cache_printf("\n\n%s %s%*s %d\n", heading, l.version.c_str(), field, "Page", l.page));
  } else {
    list_put(cache_printf("\n\n%s %s\n", heading, l.version.c_str()));
  }
}

void pageHeader() {
  AsmListState &l = asm_list;
  headerLine(l.heading);
  // At width 132 the title is padded or cut to 106 columns. startTime brings its own newline, so
  // the subtitle falls on the next line.
  int field = l.width - 26;
  list_put(cache_printf("%-*.*s %s%s\n", field, field, asm_settings.title ? asm_settings.title : "",
                        l.startTime.c_str(), asm_settings.subtitle ? asm_settings.subtitle : ""));
  l.pageLines = 5;
}

void symbolHeader() {
  AsmListState &l = asm_list;
  headerLine(l.symbolHeading);
  int field = l.width - 26;
  list_put(cache_printf("%-*.*s %s", field, field, "Symbol Table", l.startTime.c_str()));
  l.pageLines = 5;
}

// Writes a field that may be relocatable: the listing gets `shown`, the
// relocatable listing an LR_RELOC field in its place.
void relocField(const char *shown, const AsmExpr &expr, uint32_t base, unsigned digits,
                unsigned format) {
  if (!asm_list.out) return;
  fputs(shown, asm_list.out);
  if (rlf_active()) lrreloc_write(expr, base, digits, format);
}

void putBoth(const char *listed, const char *relocatable) {
  if (!asm_list.out) return;
  fputs(listed, asm_list.out);
  if (rlf_active()) lrtext_write(relocatable);
}

}  // namespace

void list_start(FILE *out, const char *version) {
  AsmListState &l = asm_list;
  l.out = out;
  l.version = version ? version : "";
  time_t now = time(nullptr);
  const char *text = ctime(&now);
  // ctime may return NULL; a newline is stored even then, because the page headers rely on it to
  // end their line.
  l.startTime = text ? text : "\n";
  l.pageLines = 0;
  l.page = 0;
  l.lineNumber = 0;
  l.addressPending = false;
  l.queue.clear();
}

void list_setAddress(const AsmExpr &address, bool relocatable) {
  asm_list.addressPending = true;
  asm_list.address = address;
  asm_list.addressReloc = relocatable;
}

void list_queueCode(const AsmListCode &code) { asm_list.queue.push_back(code); }

void list_line(const char *text) {
  AsmListState &l = asm_list;
  ++l.lineNumber;
  const char *lead = text + strspn(text, " \t");
  bool plainComment = strncmp(lead, ";;", 2) == 0;
  size_t length = strlen(text);
  bool endsLine = length > 0 && text[length - 1] == '\n';
  std::string rest(text, endsLine ? length - 1 : length);
  bool first = true;
  for (;;) {
    if (l.pageLines == 0) pageHeader();
    int column = 7;
    if (first) {
      list_put(cache_printf("%6ld ", l.lineNumber));
      if (l.addressPending) {
        uint32_t value = static_cast<uint32_t>(l.address.v_offs);
        const char *shown = cache_printf(" %4.4lX%c ", static_cast<unsigned long>(value),
                                         l.addressReloc ? '\'' : ' ');
        if (l.addressReloc) {
          // The blank goes to both listings as text and shown + 1 skips it, so that the
          // relocatable field begins at the first digit.
          putBoth(" ", " ");
          relocField(shown + 1, l.address, 0, l.addressRelocDigits, 2);
          // The listing already holds the quote and the blank.
          if (rlf_active()) lrtext_write("  ");
        } else {
          list_put(shown);
        }
        l.addressPending = false;
        column += 7;
      } else if (!plainComment) {
        list_put("       ");
        column += 7;
      }
      for (const AsmListCode &c : l.queue) {
        bool reloc = !expr_isConst(c.expr);
        const char *digits =
            cache_printf("%*.*lX", static_cast<int>(c.digits), static_cast<int>(c.digits),
                         static_cast<unsigned long>(c.value));
        if (reloc) {
          relocField(cache_printf("%s'", digits), c.expr, c.base, c.digits, c.format);
        } else {
          list_put(digits);
        }
        list_put(" ");
        column += static_cast<int>(c.digits) + (reloc ? 2 : 1);
      }
      // Emptied after the first part, so that the continuation lines of a long text do not repeat
      // the code.
      l.queue.clear();
    } else {
      list_put("      +");
      if (!plainComment) {
        list_put("       ");
        column += 7;
      }
    }
    if (!plainComment && column < 33) list_put(std::string(33 - column, ' ').c_str());
    // At width 132 a statement has room for 100 characters, so a text of 250 is written as 100,
    // 100 and 50.
    size_t room = static_cast<size_t>(plainComment ? l.width : l.width - 32);
    first = false;
    if (rest.size() >= room) {
      list_put(rest.substr(0, room).c_str());
      list_put("\n");
      rest.erase(0, room);
      endLine();
      continue;
    }
    list_put(rest.c_str());
    list_put("\n");
    endLine();
    break;
  }
}

void list_symbolTable() {
  AsmListState &l = asm_list;
  if (l.length > 0 && l.pageLines != 0) list_put("\f");
  l.pageLines = 0;
  int longest = static_cast<int>(asm_symtab.longestName);
  int lineLength = 0;
  sym_forEach([&](AsmSymbol *s) {
    if (!(s->s_flags & (SYM_GLOBAL | SYM_EXTERN | SYM_LOCAL))) return;
    if (s->s_flags & (SYM_PSECT | SYM_CLASS)) return;
    if (s->s_refs == 0) return;
    // An entry is the name, a blank, four digits, a mark and a blank, hence the 7. With a longest
    // name of 12 and width 132, six entries take 114 columns and a seventh would need 133.
    if (lineLength > 0 && lineLength + longest + 7 > l.width) {
      list_put("\n");
      lineLength = 0;
      endLine();
    }
    if (l.pageLines == 0) symbolHeader();
    AsmExpr value = asm_resolveOperand(s->s_value, nullptr, false);
    expr_fold(value);
    bool undefined = sym_isUndefined(s);
    int digits = static_cast<int>(l.symbolDigits);
    const char *entry =
        cache_printf("%*.*s %*.*lX%c ", longest, longest, s->s_name, digits, digits,
                     static_cast<unsigned long>(value.v_offs), undefined ? '*' : ' ');
    // The relocatable listing gets the name, a value field and two blanks that stand in for the
    // mark and the blank of the entry.
    if (!expr_isConst(value) && rlf_active()) {
      fputs(entry, l.out);
      lrtext_write(cache_printf("%*.*s ", longest, longest, s->s_name));
      lrreloc_write(value, 0, 4, 2);
      lrtext_write("  ");
    } else {
      list_put(entry);
    }
    lineLength += static_cast<int>(strlen(entry));
  });
  if (lineLength > 0) {
    list_put("\n");
    endLine();
  }
  // If the last line just filled its page, endLine has already written the form feed and pageLines
  // is 0.
  if (l.length > 0 && l.pageLines != 0) list_put("\f");
}

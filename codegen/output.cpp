// output: the code writer's line buffer.
#include <cstdarg>
#include <cstring>

#include "cg_emit.h"
#include "cg_run.h"
#include "mach.h"

// Collects generated assembly text in one shared line and writes it to the stream when a newline
// arrives. Plain and formatted text both pass through cg_putc one character at a time, so the
// newline handling happens in one place. The direct writers bypass that line, so their text
// reaches the stream ahead of a line still being built. While codeOutputOff is set, both routes
// drop their text.
CgEmitState cg_emit;

namespace {

constexpr size_t LINE_STEP = 256;
constexpr size_t FORMAT_START = 4096;

FILE *stream(void) { return cg_emit.out != nullptr ? cg_emit.out : stdout; }

void append(char c) {
  std::string &l = cg_emit.line;
  if (l.size() + 1 >= l.capacity()) l.reserve(l.capacity() + LINE_STEP);
  l.push_back(c);
}

}  // namespace

void cg_putc(int c) {
  if (cg_run.codeOutputOff) return;
  if (c == '\n') {
    // Must run before the line is written: whatever it sends directly to the stream then precedes
    // this line.
    if (cg_run.psectChangePending) mach_setPsect(nullptr, false);
    append('\n');
    fwrite(cg_emit.line.data(), 1, cg_emit.line.size(), stream());
    cg_emit.line.clear();
    cg_emit.blankSeen = false;
    return;
  }
  // A carriage return is stored as a line break without flushing, so several output lines can be
  // held and written together.
  append(c == '\r' ? '\n' : static_cast<char>(c));
}

void cg_puts(const char *text) {
  if (cg_run.codeOutputOff || text == nullptr) return;
  for (const char *p = text; *p != '\0'; ++p) cg_putc(static_cast<unsigned char>(*p));
}

void cg_printf(const char *format, ...) {
  if (cg_run.codeOutputOff) return;
  std::vector<char> &buf = cg_emit.format;
  if (buf.size() < FORMAT_START) buf.resize(FORMAT_START);
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buf.data(), buf.size(), format, args);
  va_end(args);
  if (n < 0) return;
  // The returned length excludes the terminator, so 4096 characters in a 4096-byte buffer are
  // already cut short and need 4097.
  if (static_cast<size_t>(n) >= buf.size()) {
    // a long text (inline assembly, generated names): the buffer grows to it
    buf.resize(static_cast<size_t>(n) + 1);
    // The first formatting consumed the arguments, so they are restarted.
    va_start(args, format);
    vsnprintf(buf.data(), buf.size(), format, args);
    va_end(args);
  }
  cg_puts(buf.data());
}

void cg_endLine(void) { cg_putc('\n'); }

void cg_flushComment(void) {
  if (cg_emit.pendingComment == nullptr) return;
  const char *c = cg_emit.pendingComment;
  // Cleared before printing, so a comment is issued at most once, and is lost if output is off.
  cg_emit.pendingComment = nullptr;
  cg_printf("\t;%s", c);
}

void cg_writeDirect(const char *text) {
  if (cg_run.codeOutputOff || text == nullptr) return;
  fputs(text, stream());
}

void cg_vwriteDirectf(const char *format, va_list args) {
  // Measuring consumes a list, so it works on a copy and leaves args for the real formatting.
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (n < 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  cg_writeDirect(text.c_str());
}

void cg_writeDirectf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  cg_vwriteDirectf(format, args);
  va_end(args);
}

// ---------------------------------------------------------------------------
// The value-part macros of the assembly header (getbyte and its family),
// which the templates of every back end use.

namespace {

// A family of value-part macros: the general one, then one per part.
struct PartMacros {
  const char *name;  // "getbyte"
  const char *mask;  // its value mask
  const char *part;  // "byte"
  uint32_t count;    // parts
  uint32_t bytesPerPart;
};

constexpr PartMacros partMacros[] = {
    {"getbyte", "0xff", "byte", 8, 1},
    {"getword", "0xffff", "word", 4, 2},
    {"gettword", "0xffffff", "tword", 3, 3},
    {"getdword", "0xffffffff", "dword", 2, 4},
};

}  // namespace

// Positions count bytes, not parts: word1 expands to getword(val,2), which shifts right by 16 bits
// and masks with 0xffff.
void cg_emitByteMacros(void) {
  for (const PartMacros &m : partMacros) {
    cg_printf("%s\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and %s)\nendm\n", m.name, m.mask);
    for (uint32_t i = 0; i < m.count; ++i)
      cg_printf("%s%u\tmacro\tval\n\t(%s(val,%u))\nendm\n", m.part, i, m.name, i * m.bytesPerPart);
  }
}

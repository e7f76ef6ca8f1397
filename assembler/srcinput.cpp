/*
 * Feeds the assembler its characters from a stack of sources: files, macro bodies and argument
 * texts. next_char takes them from one shared line buffer, refills it from the top source through
 * readNextLine, and calls pop_source when that source is used up, which resumes the source below
 * or opens the next input file. A zero character marks the end of a line, and -1 the end of all
 * input. Line numbers and the listing switch are saved when a source is covered and restored when
 * it is uncovered.
 */
#include "srcinput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "asmstate.h"
#include "macros.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"

AsmReaderState asm_reader;

void asm_setMessagePosition() {
  // Before any file is read (the options) messages carry no position.
  bool none = (!asm_input.fileName || !*asm_input.fileName) && asm_input.line == 0;
  alert_setLocation(asm_input.fileName, none ? nullptr : &asm_input.line, nullptr, nullptr);
}

static void writeXrefFile(const char *name) {
  if (asm_settings.crossReference && asm_settings.xrefFile)
    fprintf(asm_settings.xrefFile, "~%s\n", name);
}

// Joins pieces of at most 149 characters, so a 200-character line arrives as 149 and 51. A last
// line without a newline still counts as a line; false means that nothing was read.
bool read_line(FILE *stream, std::string &out) {
  out.clear();
  char piece[150];
  while (fgets(piece, sizeof piece, stream)) {
    out.append(piece);
    if (!out.empty() && out.back() == '\n') return true;
  }
  return !out.empty();
}

static void setMarkers(const std::string &text) {
  asm_input.hasVolatile = text.find(";volatile") != std::string::npos;
  asm_input.hasVolsfr = text.find(";volsfr") != std::string::npos;
  asm_input.hasHash = text.find(";#") != std::string::npos;
}

// Reads the next line of the top source into the line buffer; false when
// the top source has no more lines (or there is no source).
static bool readNextLine() {
  AsmReaderState &r = asm_reader;
  r.line.clear();
  r.pos = 0;
  if (r.stack.empty()) return false;
  AsmSource &top = r.stack.back();
  if (top.kind == SRC_FILE) {
    if (!top.stream || !read_line(top.stream, r.line)) return false;
    asm_input.fileOffset = ftell(top.stream);
    size_t n = r.line.size();
    // Turns "ab\r\n" into "ab\n", so the line's last character is the newline replaced below.
    if (n >= 2 && r.line[n - 2] == '\r' && r.line[n - 1] == '\n') r.line.erase(n - 2, 1);
    setMarkers(r.line);
    asm_input.fileLine++;
    asm_input.line++;
    // A line holding ";#" moves the source line on by one instead of tying it to the file's line
    // number.
    if (asm_input.hasHash)
      asm_input.sourceLine++;
    else if (r.autoSourceLine)
      asm_input.sourceLine = static_cast<uint64_t>(asm_input.line);
    // The newline is added so that the terminator written next does not overwrite the line's last
    // real character.
    if (r.line.empty() || r.line.back() != '\n') {
      alert_msg(msg::line_does_not_have_a_newline);
      r.line.push_back('\n');
    }
    r.line.back() = '\0';
    return true;
  }
  if (top.pos >= top.text.size()) return false;
  size_t end = top.text.find('\n', top.pos);
  end = end == std::string::npos ? top.text.size() : end + 1;
  r.line.assign(top.text, top.pos, end - top.pos);
  top.pos = end;
  setMarkers(r.line);
  // In an argument a newline becomes a space, because a zero would end the line the argument was
  // put into. Either way the length stays the same, which push_text relies on when it counts
  // unread characters.
  if (r.line.back() == '\n') r.line.back() = top.kind == SRC_ARGUMENT ? ' ' : '\0';
  return true;
}

int next_char() {
  AsmReaderState &r = asm_reader;
  for (;;) {
    if (r.pos < r.line.size()) {
      unsigned char c = static_cast<unsigned char>(r.line[r.pos]);
      if (c != SRC_ARG_MARKER) {
        r.pos++;
        return c;
      }
      unsigned n = r.pos + 1 < r.line.size() ? static_cast<unsigned char>(r.line[r.pos + 1]) : 0;
      // Steps over the marker and its number first, so that a push_text during the substitution
      // rewinds to the text after them.
      r.pos = std::min(r.pos + 2, r.line.size());
      macro_substituteArgument(n);
      continue;
    }
    if (readNextLine()) continue;
    if (!pop_source()) return -1;
  }
}

// Gives 0 when the line of a file or macro body is used up, without reading the next one; only
// next_char moves on to it. Used-up argument texts are the exception and are popped here.
int peek_char() {
  AsmReaderState &r = asm_reader;
  for (;;) {
    if (r.pos < r.line.size()) {
      unsigned char c = static_cast<unsigned char>(r.line[r.pos]);
      if (c != SRC_ARG_MARKER) return c;
      unsigned n = r.pos + 1 < r.line.size() ? static_cast<unsigned char>(r.line[r.pos + 1]) : 0;
      r.pos = std::min(r.pos + 2, r.line.size());
      macro_substituteArgument(n);
      continue;
    }
    if (r.stack.empty()) return r.endOfInput ? -1 : 0;
    if (r.stack.back().kind != SRC_ARGUMENT) return 0;
    // An argument text flows on into the rest of the line it was put in.
    if (readNextLine()) continue;
    r.stack.pop_back();
    if (!r.stack.empty()) asm_settings.listingLive = r.stack.back().savedListing;
    if (r.stack.empty() || !readNextLine()) return 0;
  }
}

void unread_char() {
  if (asm_reader.pos > 0) asm_reader.pos--;
}

void skip_line() {
  for (;;) {
    int c = peek_char();
    if (c < 0) return;
    if (c == 0) {
      AsmReaderState &r = asm_reader;
      // Takes the terminator directly: with an empty buffer, next_char would load and eat into the
      // following line.
      if (r.pos < r.line.size()) r.pos++;
      return;
    }
    next_char();
  }
}

// Consumes nothing, and leaves argument markers in the text unexpanded.
std::string rest_of_line() {
  const AsmReaderState &r = asm_reader;
  if (r.pos >= r.line.size()) return {};
  std::string rest = r.line.substr(r.pos);
  size_t end = rest.find('\0');
  if (end != std::string::npos) rest.resize(end);
  return rest;
}

void src_setInputFiles(std::vector<std::string> files) {
  asm_reader.inputFiles = std::move(files);
  asm_reader.nextInput = 0;
}

const char *next_input_file() {
  AsmReaderState &r = asm_reader;
  if (r.nextInput >= r.inputFiles.size()) return nullptr;
  return cache_string(r.inputFiles[r.nextInput++].c_str());
}

// The name with its base name changed by `change` (lower or upper case, or
// the extension alone in lower case).
static std::string variant(const std::string &name, int how) {
  // Directories keep their case. For "src/Main.ASM" the variants 0, 1 and 2 are "src/main.asm",
  // "src/MAIN.ASM" and "src/Main.asm".
  size_t slash = name.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string out = name;
  size_t from = base;
  if (how == 2) {
    size_t dot = out.rfind('.');
    // A dot before the base name belongs to a directory, so there is no extension to change; the
    // empty result makes the caller skip this try.
    if (dot == std::string::npos || dot < base) return {};
    from = dot + 1;
  }
  for (size_t i = from; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(how == 1 ? toupper(c) : tolower(c));
  }
  return out;
}

// Saves the reader's position in the source that is about to be covered.
static void suspendTop() {
  if (asm_reader.stack.empty()) return;
  AsmSource &top = asm_reader.stack.back();
  top.savedLine = asm_input.line;
  top.savedFileLine = asm_input.fileLine;
  top.savedSourceLine = asm_input.sourceLine;
  top.savedListing = asm_settings.listingLive;
}

bool open_source_file(const char *name) {
  // A device or FIFO is read up to the bound of an input file into a copy.
  auto openBounded = [](const char *path) {
    return fopen(osdep_boundedInput(path, OSDEP_MAX_INPUT), "r");
  };
  FILE *f = openBounded(name);
  // The retries may change errno, and the message is to give the reason for the name as written.
  int err = errno;
  for (int how = 0; !f && how < 3; ++how) {
    std::string other = variant(name, how);
    if (!other.empty() && other != name) f = openBounded(other.c_str());
  }
  if (!f) {
    errno = err;
    alert_msg(msg::can_t_open_file_140, asm_reader.stack.empty() ? "" : "include", name);
    return false;
  }
  const char *interned = cache_string(name);
  writeXrefFile(interned);
  // Must come before the counters are zeroed below. The line buffer is kept, so the rest of the
  // including line is read before the new file's first line.
  suspendTop();
  AsmSource &src = asm_reader.stack.emplace_back();
  src.kind = SRC_FILE;
  src.stream = f;
  src.fileName = interned;
  asm_input.fileName = interned;
  asm_input.line = 0;
  asm_input.fileLine = 0;
  asm_input.sourceLine = 0;
  return true;
}

void push_text(const std::string &text, uint32_t flags) {
  AsmReaderState &r = asm_reader;
  if (!r.stack.empty() && r.stack.back().kind != SRC_FILE) {
    AsmSource &top = r.stack.back();
    size_t unread = r.line.size() - std::min(r.pos, r.line.size());
    // Gives the unread part of the buffer back to the covered text, since the buffer is cleared
    // below. With 6 characters taken from the text and the buffer read up to 4, pos goes from 6
    // back to 4.
    top.pos = top.pos >= unread ? top.pos - unread : 0;
  }
  suspendTop();
  AsmSource &src = r.stack.emplace_back();
  src.kind = (flags & SRC_PUSH_BODY) ? SRC_MACRO_BODY : SRC_ARGUMENT;
  src.text = text;
  src.fileName = asm_input.fileName;
  asm_settings.listingLive =
      asm_settings.listingLive && (r.expandListing || asm_settings.listEverything);
  r.line.clear();
  r.pos = 0;
}

// True tells next_char to try again, even if the uncovered source is itself used up; false comes
// only when no input file is left. Files that cannot be opened are passed over after their
// message.
bool pop_source() {
  AsmReaderState &r = asm_reader;
  for (;;) {
    if (r.stack.empty()) {
      asm_input.fileName = "";
      const char *name = next_input_file();
      if (!name) {
        r.endOfInput = true;
        return false;
      }
      asm_input.sourceFile = name;
      if (open_source_file(name)) return true;
      continue;
    }
    AsmSource &top = r.stack.back();
    if (top.kind != SRC_FILE) {
      bool body = top.kind == SRC_MACRO_BODY;
      // Destroys the entry behind `top`, so its kind was noted before. The line counters need no
      // restoring here, as reading a text does not advance them.
      r.stack.pop_back();
      if (!r.stack.empty()) asm_settings.listingLive = r.stack.back().savedListing;
      if (body) macro_endPass();
      return true;
    }
    if (top.stream) fclose(top.stream);
    r.stack.pop_back();
    if (r.stack.empty()) continue;
    AsmSource &below = r.stack.back();
    asm_input.line = below.savedLine;
    asm_input.fileLine = below.savedFileLine;
    // Without positionAsSource the source line keeps the value it had at the end of the included
    // file.
    if (asm_settings.positionAsSource) asm_input.sourceLine = below.savedSourceLine;
    asm_settings.listingLive = below.savedListing;
    asm_input.fileName = below.fileName;
    writeXrefFile(below.fileName);
    return true;
  }
}

void src_reset() {
  for (AsmSource &s : asm_reader.stack)
    if (s.stream) fclose(s.stream);
  // Also drops the input file list, the end-of-input flag and the reader's options, so these must
  // be set again afterwards.
  asm_reader = {};
}

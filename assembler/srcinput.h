// srcinput: the assembler's source input.
//
// The lexer and the macro machinery read characters through a stack of
// sources: the files named on the command line (one after the other, as one
// unit), the files they include, the bodies of macros being expanded and the
// argument texts substituted into them.  Whole lines are read into one line
// buffer; the end of a line is returned as the byte 0.  Reading a line counts
// it for messages and the listing, sets the line markers (";volatile",
// ";volsfr", ";#") in asm_input, and writes the file part of the
// cross-reference file.  Inside a macro body the byte 127 followed by a byte
// n refers to argument n of the current expansion; reading it pushes that
// argument's text.
//
// Lengths and line numbers are counted in full width: lines of any length
// are read whole, and files of any number of lines keep their numbering
// across includes.
#ifndef ZV_SRCINPUT_H
#define ZV_SRCINPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The marker byte of a macro-argument reference in a body.
enum : int { SRC_ARG_MARKER = 127 };

// Kinds of stacked source.
enum : uint32_t {
  SRC_FILE = 0,
  SRC_MACRO_BODY = 1,
  SRC_ARGUMENT = 2,
};

// push_text flags: the text is a macro body.
enum : uint32_t { SRC_PUSH_BODY = 0x1000 };

struct AsmSource {
  uint32_t kind = SRC_FILE;
  FILE *stream = nullptr;  // kind 0: the open file (closed when popped)
  std::string text;        // kinds 1 and 2: the text
  size_t pos = 0;          // kinds 1 and 2: the start of the next line
  // What the source below had when this one was pushed on top of it.
  int savedLine = 0;
  uint64_t savedFileLine = 0;
  uint64_t savedSourceLine = 0;
  bool savedListing = false;
  const char *fileName = "";  // interned: the file, or the file current when pushed
};

struct AsmReaderState {
  std::vector<AsmSource> stack;
  std::string line;                     // the current line; a file line's newline is stored as 0
  size_t pos = 0;                       // the read position in `line`
  std::vector<std::string> inputFiles;  // the command-line files, in order
  size_t nextInput = 0;
  // Source lines of the nodes follow the assembler's line (set by -V, and
  // switched by LINE n and LINE "#").
  bool autoSourceLine = false;
  // The listing of macro expansions is on (EXPAND, -I).
  bool expandListing = false;
  bool endOfInput = false;  // every source has been read
};
extern AsmReaderState asm_reader;

// The next character; 0 at the end of a line, -1 when all input is read.
int next_char();
// The next character without consuming it: 0 at the end of the current
// line, -1 at the end of all input.
int peek_char();
// Steps the read position back by one character.
void unread_char();
// Consumes the rest of the current line, its end included.
void skip_line();
// The characters of the current line not read yet (without its end).
std::string rest_of_line();

// The command-line files, read in order once the stack is empty.
void src_setInputFiles(std::vector<std::string> files);
const char *next_input_file();
// Opens a file (trying the base name in lower case, upper case and with its
// extension in lower case when the name as written does not exist) and
// pushes it; false after message 140.
bool open_source_file(const char *name);
// Pushes a macro body (flags SRC_PUSH_BODY) or an argument text; the rest of
// the current line of a buffer below is read again when it resumes.
void push_text(const std::string &text, uint32_t flags);
// Ends the top source; false when all input is read.
bool pop_source();
// Reads one line of a stream into `out` (any length); false at its end.
bool read_line(FILE *stream, std::string &out);
// Closes every source and forgets the input (tests, a new run).
void src_reset();

// The message position: the current file and its message line.  Programs
// install it with alert_setPreHook so that every message carries the
// position being read.
void asm_setMessagePosition();

#endif

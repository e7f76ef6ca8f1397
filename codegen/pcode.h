// pcode: the p-code reader shared by every input of the code generator: the
// p-code files that the parser writes, the modules of p-code libraries and
// the short texts of the code selector's rewrite rules.  It holds the input
// record, the tokeniser with its one-token push-back, position records and
// the current source position, block levels, the per-file line map and
// readPcode, the loop that recognises each record and hands it to its
// handler (records.h, pragma.h).
#ifndef CG_PCODE_H
#define CG_PCODE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct hash_table;
struct vector;
struct CgFuncRec;
struct CgNode;
struct CgSymbol;

// One input being read.
struct PcodeInput {
  FILE *stream;        // the open input; when null, bytes come from text
  const char *text;    // NUL-terminated text, advanced byte by byte
  CgNode *base;        // the tree path tokens copy from (rewrite rules)
  int64_t left;        // bytes that may still be read; -1 for no limit
  uint8_t descramble;  // bytes from the stream are descrambled (library modules)
  uint8_t rewrite;     // the text is a rewrite rule of the code selector
  uint8_t counter;     // running counter of the descrambler
};

// The end-of-input marker of readToken and getToken: all ones, never a
// valid address.
#define PCODE_EOF (reinterpret_cast<const char *>(~static_cast<uintptr_t>(0)))

// Longest token; a longer run of bytes is split (the byte after the limit is
// dropped and the next token starts behind it).
constexpr uint32_t PCODE_TOKEN_MAX = 510;

struct PcodeReaderState {
  char token[512];                      // the token last read
  const char *pushedback;               // one pushed-back token (interned) or null
  const char *curFile;                  // the file of the last position record (interned)
  uint32_t curLine;                     // the line of the last position record
  bool functionOpen;                    // a function record exists for curFunc
  CgFuncRec *funcRec;                   // the record new_func made for curFunc
  vector *function_list;                // every function whose body ended, in order
  uint32_t versionMajor, versionMinor;  // header of the last file input
  const char *pendingComment;           // source-text comment waiting for its tree
  bool libraryCode;                     // what is declared now is library code
  uint32_t moduleNumber;                // number of the input being read (0 for rewrite rules)
  hash_table *librarySources;           // the run-time library's sources, made once
  const char *lastFile;                 // the name setSourceFile interned last
  bool lastFileLibrary;                 // it is one of the library sources
  hash_table *noProtoFuncs;             // per input: functions declared without prototype
  int16_t startLevel;                   // curlevel when readPcode began
  // the line map: file name to its (line, object) entries in order
  std::unordered_map<const char *, std::vector<std::pair<uint32_t, void *>>> lineMap;
};
extern PcodeReaderState pcode_reader;

// Reads records until the end of the input.
void readPcode(PcodeInput *in);

// An input over an open file (no limit, no descrambling) or over a text.
PcodeInput pcodeFileInput(FILE *stream);
PcodeInput pcodeTextInput(const char *text);

const char *readToken(PcodeInput *in);
const char *getToken(PcodeInput *in);
void ungetToken(const char *token);
const char *getNameToken(PcodeInput *in);
const char *asmSafeName(const char *name);
// Skips white space and requires the next byte to be c (c = 255: the end of
// input); otherwise message 714.  A pushed-back token is taken first.
bool expectChar(PcodeInput *in, int c);
// The rest of the current line without its newline (new heap buffer; the
// caller frees it); *capacity receives the buffer's size.
char *readLine(PcodeInput *in, uint32_t *capacity);
void setSourceFile(const char *name);
bool pcodeIsV32(void);
void pcodeError(void);
void levelPush(void);
void levelPop(void);
void lineMapAdd(void *object);
void *lineMapFind(const char *file, uint32_t line);

#endif

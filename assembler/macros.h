// macros: text macros with positional parameters and generated local
// labels, and the repetition directives REPT, IRP and IRPC.
//
// A definition is captured as text in which every reference to a parameter
// or a local name is the marker byte 127 followed by its number (i for the
// i-th parameter, 128 + i for the i-th LOCAL name).  An expansion pushes the
// body on the input stack; the input layer replaces each marker by the text
// of the argument while reading.  Each local name of each expansion becomes
// a new label "??%04d" from one counter of the run.
#ifndef ZV_MACROS_H
#define ZV_MACROS_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "asmexpr.h"

struct AsmSymbol;

// Kinds of macro record.
enum : uint32_t {
  MACRO_PLAIN = 0x1000,  // the MACRO directive
  MACRO_REPT = 4,
  MACRO_IRP = 5,
  MACRO_IRPC = 6,
};

struct AsmMacro {
  uint32_t kind = MACRO_PLAIN;
  AsmSymbol *sym = nullptr;  // the name of a MACRO; none for the repetitions
  std::string body;
  bool hasBody = false;
  uint32_t paramCount = 0;
  uint32_t localCount = 0;
  uint64_t counter = 0;            // REPT: passes still to do; IRP, IRPC: current item
  std::vector<std::string> items;  // IRP
  std::string itemString;          // IRPC
};

// One expansion in progress.
struct AsmMacroFrame {
  AsmMacro *macro = nullptr;
  std::vector<std::string> args;
  std::vector<std::string> locals;
};

struct AsmMacroState {
  std::unordered_map<AsmSymbol *, std::unique_ptr<AsmMacro>> named;
  std::vector<std::unique_ptr<AsmMacro>> repetitions;  // live REPT, IRP, IRPC records
  std::vector<AsmMacroFrame> frames;                   // innermost last
  uint64_t localCounter = 0;                           // the next "??%04d" number
  AsmSymbol *context = nullptr;                        // the macro being expanded
};
extern AsmMacroState asm_macros;

// name MACRO: reads the parameter list and the body.
void define_macro(AsmSymbol *name);
// The definition of a macro name, or NULL.
AsmMacro *macro_find(AsmSymbol *name);
// A word naming a macro was met: reads its arguments and starts the body.
// The deepest nesting of macro calls (an expansion within an expansion).
enum : size_t { MACRO_MAX_DEPTH = 10000 };
void macro_expand(AsmSymbol *name);
// REPT count, IRP, IRPC: read the definition and start the repetitions.
void start_rept(const AsmExpr &count);
void start_irp();
void start_irpc();
// Input-layer callbacks.
void macro_substituteArgument(unsigned n);
void macro_endPass();
// One argument of a macro call or an IRP/IRPC list; false at the end of the
// line when nothing was collected.
bool read_macro_argument(std::string &out);
// Whether an expansion is in progress.
bool macro_expanding();

#endif

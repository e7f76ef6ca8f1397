// cg_inputs: reading the whole program.  Every p-code file named on the
// command line is read first; then only the modules of the p-code
// libraries that the program needs are pulled in, again and again, until
// nothing more is wanted; the string literals are merged and the globals
// classified.
#ifndef CG_INPUTS_H
#define CG_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

struct ptrset;
struct vector;
struct PcodeInput;

// One p-code module of a library directory.
struct LibModule {
  std::vector<const char *> m_names;  // the names the module defines (interned)
  const char *m_library;              // library file name
  const char *m_name;                 // module name
  uint32_t m_libnum;                  // position of the library in library_list, from 1
  uint64_t m_offset;                  // offset of the body in the library file
  uint64_t m_size;                    // size of the body
  uint8_t m_scanned;                  // parsed already: never parsed again
};

struct CgInputState {
  vector *library_list;      // library inputs, in command-line order (interned names)
  uint32_t libraryInputs;    // inputs whose extension marks a library
  uint32_t inputFileNumber;  // p-code files opened so far
  uint32_t currentLibrary;   // library whose directory or module is being read; 0 otherwise
  vector *lib_roots;         // root names ("$root$" and a name) already pulled in
};
extern CgInputState cg_inputs;

// Reads the whole program: the null-terminated list of input names, or
// standard input when there is no list.
void readInputs(const char *const *names);

// Wanted: whether the program needs a defined name; parse: reads a module
// from an input positioned on it.
typedef bool (*LibWantedFunc)(const char *name);
typedef void (*LibParseFunc)(PcodeInput *in);
void libScan(vector *libraries, LibWantedFunc wanted, LibParseFunc parse);
bool libWanted(const char *name);
void libParseModule(PcodeInput *in);

#endif

// The code generator's two passes over the whole program: the feature pass
// that writes the feature summary, the tailoring of printf from it, and the
// real pass that writes the program's assembly; and the run-time support
// sources and the library files the code generator reads.
#ifndef ZV_DRIVER_CODEGEN_H
#define ZV_DRIVER_CODEGEN_H

#include <cstdint>
#include <vector>

struct vector;

// What the feature pass reported: set by customise_printf, never cleared
// again during a run.
struct FeatureSummary {
  bool reentrant = false;    // any_reent___
  bool mintvg = false;       // any_mintvg___
  bool indir_calls = false;  // any_indir_calls___
  bool duplicates = false;   // any_duplicates___
  uint32_t interrupt_levels = 0;
  int64_t addrqual = 0;
  uint32_t longlong_flags = 0;  // bit 0: 64-bit long long (C99), bit 1: used
};
extern FeatureSummary feature_summary;

// The code generator over the inputs (p-code files, then libraries); the
// assembly file written, or NULL after a failure.
const char *run_codegen(const char *output_base, vector *inputs, bool feature_pass);
// Reads the feature summary, keeps its whole-program facts, compiles the
// support sources of the second pass and the printf implementation with the
// macros of the features in use.
bool customise_printf(const char *summary_file);
// The macros of the printf features used, in the order of the feature
// table: the "_VFPF" names of the C99 library or the classic names.
std::vector<const char *> printf_feature_macros(uint64_t features, bool vfpf);
// The run-time support sources of pass 0 (before code generation) or 1
// (after the feature pass).
bool add_support_sources(int pass);
// The file of a standard or -L library: the target's name, in the
// installation's library directory when relative, ".lpp" or ".a".
const char *library_file_names(const char *name);
// Forgets the summary.  For tests.
void codegen_reset(void);

#endif

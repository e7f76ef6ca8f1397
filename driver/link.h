// The link sequence (the prelink and the final link, each after writing and
// assembling a generated start-up source), the output conversions of
// objhexer and hexweave, and the libraries libvor builds.
#ifndef ZV_DRIVER_LINK_H
#define ZV_DRIVER_LINK_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

struct ArgList;
struct mem_class;

// A file this build writes: an interrupted build removes it (never one of
// the build's inputs), so that it leaves none of its outputs.
void build_output(const char *path);

bool link_program(void);
bool run_linker(bool prelink, const char *startup_base);
bool run_objhexer(const char *output, uint64_t format);
bool run_hexweave(const char *hex, uint64_t format);
// tarvish on the HEX file and the TMF file for the COFF or ELF bit of the
// format; a debug converter that is not installed warns, and the build
// goes on without the debug file.
bool run_debugconv(const char *hex, const char *tmf, uint64_t format);
// hexweave's "-ck=" option of --checksum.
const char *checksum_option(void);
bool build_library(bool pcode);
// Puts one p-code or object file into a new temporary library, which joins
// the build's inputs.
bool run_librarian(const char *file);
// libvor puts the named members first, in this order.
void library_reorder(const char *library, const std::vector<const char *> &members);

// The software stack of the final link: every unused range of the
// prelink's TMF tables is offered to `offer` (class name, low, high), which
// adds to the class `stack` the ranges that may hold the stack; the largest
// free block of the class (the first of equal ones) is the stack.  False
// when the class has no free block.
bool largest_stack_block(mem_class *stack,
                         const std::function<void(const char *, uint64_t, uint64_t)> &offer,
                         uint32_t *lo, uint32_t *hi);
// The stack's linker options: its class "-ASTACK=0%Xh-0%Xh" and "-pstack=STACK".
void stack_block_options(ArgList *list, uint32_t lo, uint32_t hi);

// Writes the whole start-up source of a link (heading, the target's body,
// the configuration words, the data classes, the end).
void write_startup_source(FILE *f, bool prelink);
// The name of a file the driver writes beside the user's files only while
// no file of that name exists (or is an input): `path` then, else a name
// with the same extension in the private temporary directory.
const char *kept_file_name(const char *path, const char *extension);
// The code generator's assembly file of the output base with --runtime=keep
// or -S; with -S while the assembler runs on it (and writes the output base's
// assembly file), a temporary one.
const char *generated_assembly_name(const char *output_base);

// The names the link step uses, fixed before it runs.
struct LinkNames {
  const char *sym = nullptr;
  const char *tmf = nullptr;
  const char *map = nullptr;
  bool map_is_temp = false;
};
extern LinkNames link_names;
void link_fix_names(void);

#endif

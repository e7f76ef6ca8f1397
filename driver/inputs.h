// Input classification and file naming: which list each input joins, which
// files the build makes from it, the output and object names, the builtin
// names and product macros recorded for --info, and the rewrite of the
// prototype file of --proto.
#ifndef ZV_DRIVER_INPUTS_H
#define ZV_DRIVER_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

// Classifies one input, appends it (and the files made from it) to the
// driver's lists and counts it; returns its file kind.
uint64_t classify_input_file(const char *name);

// The object name of a source: its base name without its last extension,
// "." and the extension, in the object directory, made relative to the
// current directory.  (Cutting at the last extension keeps x.a.c and x.b.c
// apart: x.a.vem and x.b.vem.)  With -C and an -O name for a single input,
// the output directory and the output name are used instead.
const char *object_file_name(const char *source, const char *extension);
// The output name cut at its first '.', "." and the extension, in the
// output directory, made relative.
const char *output_file_name(const char *extension);
// The base name (or the whole path) cut at its first '.', "." and the
// extension.
const char *basename_with_ext(const char *path, const char *extension);
const char *replace_ext(const char *path, const char *extension);
// The base name (given the extension when not NULL), joined with the second
// directory and then the first when given, made relative.
const char *output_path(const char *path, const char *extension, const char *first,
                        const char *second);
bool is_asm_name(const char *name);
void set_output_name(const char *path);
void set_output_dir(const char *directory);

// The non-empty words of a text between the delimiters (the lines of the
// files the tools write back: feature summary, symbol file, map).
std::vector<std::string> split_words(const char *text, const char *delimiters);

void builtin_symbols(void);
void predefined_product_macros(void);
// Rewrites the prototype listing the parser wrote for "-p".
void write_prototypes(const char *file, const char *source_base);

#endif

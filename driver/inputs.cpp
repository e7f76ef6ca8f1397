// Input classification and the file names of a build.
#include "inputs.h"

#include "alert.h"
#include "driver.h"
#include "fileutils.h"
#include "info.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "target.h"
#include "vector.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Kind masks of the classification ("has" = all bits set).
constexpr file_id kPcode = 0x40;
constexpr file_id kObject = 0x20;
constexpr file_id kHex = 0x1000280;
constexpr file_id kXml = 0x100000000200ull;
constexpr file_id kPreprocessedC = 0x100205;
constexpr file_id kLeftToTool = 0x200;  // a missing file of these kinds is left to its tool
constexpr file_id kLeftToTool2 = 0x100000000000ull;

// Interns the path and frees the buffer from osdep_relativePath, so callers have nothing to
// release.
const char *relative(const std::string &path) {
  char *r = osdep_relativePath(path.c_str());
  const char *out = cache_string(r);
  free(r);
  return out;
}

// "x.a.c" becomes "x" here but "x.a" in cutAtLastDot; a name without a dot comes back whole from
// both.
std::string cutAtFirstDot(const std::string &name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string cutAtLastDot(const std::string &name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string join(const char *dir, const std::string &name) {
  // With no directory the name stays bare; adding "/" would turn it into a path from the root.
  if (!dir || !*dir) return name;
  std::string d = dir;
  if (d.back() == '/') return d + name;
  return d + "/" + name;
}

const char *absoluteDir(const char *directory) {
  if (!osdep_isDir(directory)) alert_fatal(msg::directory_does_not_exist, directory);
  char *abs = osdep_absolutePath(directory);
  const char *out = cache_string(abs);
  free(abs);
  return out;
}

// The text from the '(' that matches the last ')' before the line's ';' to
// the end of the line becomes "();".
std::string withoutParameters(const std::string &line) {
  size_t semi = line.rfind(';');
  // Starting the search at the ';' keeps a ')' in a trailing comment from being taken for the end
  // of the parameters.
  size_t close = line.rfind(')', semi == std::string::npos ? std::string::npos : semi);
  if (close == std::string::npos) return line;
  int depth = 0;
  // Scans backwards counting depth, so nested parentheses are passed over: "int f(int (*cb)(void),
  // int n);" becomes "int f();". A line without a matching '(' is returned unchanged.
  for (size_t i = close + 1; i-- > 0;) {
    if (line[i] == ')') ++depth;
    if (line[i] == '(' && --depth == 0) return line.substr(0, i) + "();\n";
  }
  return line;
}

void writeGuarded(FILE *f, const std::vector<std::string> &lines) {
  fputs("#if        PROTOTYPES\n", f);
  for (const std::string &l : lines) fputs(l.c_str(), f);
  fputs("#else /* PROTOTYPES */\n", f);
  for (const std::string &l : lines) fputs(withoutParameters(l).c_str(), f);
  fputs("#endif /* PROTOTYPES */\n\n", f);
}

}  // namespace

const char *ext_obj(void) { return drv.legacy_ext ? "obj" : "o"; }
const char *ext_asm(void) { return drv.legacy_ext ? "as" : "s"; }
const char *ext_pre(void) { return drv.legacy_ext ? "pre" : "i"; }

bool is_asm_name(const char *name) {
  return cache_endsWith(name, ".as") || cache_endsWith(name, ".asm") ||
         cache_endsWith(name, ".s") || cache_endsWith(name, ".sx");
}

const char *object_file_name(const char *source, const char *extension) {
  const char *ext = extension ? extension : "";
  // Both fields are needed: the flag says that the output name is meant for the object, and the
  // name supplies the base. With "app.hex" and extension "o" the file is "app.o" in the output
  // directory.
  if (drv.output_names_object && drv.output_name)
    return relative(join(drv.output_dir, cutAtFirstDot(drv.output_name) + "." + ext));
  std::string base = cutAtLastDot(osdep_basename(source));
  return relative(join(drv.object_dir, base + "." + ext));
}

const char *output_file_name(const char *extension) {
  // Without an output name the base is empty, so the extension "hex" gives just ".hex".
  std::string name = cutAtFirstDot(drv.output_name ? drv.output_name : "");
  return relative(join(drv.output_dir, name + "." + (extension ? extension : "")));
}

const char *basename_with_ext(const char *path, const char *extension) {
  return cache_string(
      (cutAtFirstDot(osdep_basename(path)) + "." + (extension ? extension : "")).c_str());
}

const char *replace_ext(const char *path, const char *extension) {
  std::string p = path;
  size_t slash = p.rfind('/');
  // The search for the dot starts after the last slash, so dots in directory names survive:
  // "a.b/x.y.c" with "o" becomes "a.b/x.o".
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = p.find('.', start);
  if (dot != std::string::npos) p.resize(dot);
  return cache_string((p + "." + (extension ? extension : "")).c_str());
}

const char *output_path(const char *path, const char *extension, const char *first,
                        const char *second) {
  std::string name = extension ? basename_with_ext(path, extension) : osdep_basename(path);
  // The inner directory is joined first. For "src/x.c" with extension "i", first "out" and second
  // "tmp", the name grows from "x.i" to "tmp/x.i" to "out/tmp/x.i".
  if (second) name = join(second, name);
  if (first) name = join(first, name);
  return relative(name);
}

void set_output_dir(const char *directory) {
  const char *abs = absoluteDir(directory);
  // Comparing absolute paths lets a directory option and the directory part of an output name
  // agree; a different second directory is a fatal conflict.
  if (drv.output_dir && strcmp(drv.output_dir, abs) != 0)
    alert_fatal(msg::conflicting_paths_for_output_directory);
  drv.output_dir = abs;
}

void set_output_name(const char *path) {
  // An empty directory part is taken as the root. The directory goes through set_output_dir, so it
  // must exist and match one set earlier.
  if (char *dir = osdep_dirname(path)) {
    std::string d = *dir ? dir : "/";
    free(dir);
    set_output_dir(d.c_str());
  }
  // The extension is fixed now, so compile_only and legacy_ext must be settled before this call.
  const char *ext = dopt.compile_only ? ext_obj() : "hex";
  std::string base = osdep_basename(path);
  // A name ending in '.' is kept as it is; any other loses everything from its first dot, so
  // "app.x.out" becomes "app.hex" in a full build.
  if (base.empty() || base.back() != '.') base = cutAtFirstDot(base) + "." + ext;
  drv.output_name = cache_string(base.c_str());
}

uint64_t classify_input_file(const char *name) {
  ++drv.input_count;
  file_id kind = fileid(name);
  // A missing file is fatal here unless its kind has a bit of one of the two masks left to a tool.
  if (fileid_has(kind, FID_MISSING) && !(kind & kLeftToTool) && !(kind & kLeftToTool2)) {
    errno = ENOENT;
    alert_fatal(msg::can_t_open_file_141, "intput", name);
  }
  const char *interned = cache_string(name);
  // The missing bit is masked out so that a file left to its tool is still judged by its kind
  // alone.
  if (fileid_is_asm_fid(kind & ~FID_MISSING)) {
    vec_add(drv.asm_sources, interned);
    // The object joins the link list at the moment its source is seen, so derived and given
    // objects keep the order of the inputs.
    vec_add(drv.link_objects, object_file_name(name, ext_obj()));
  } else if ((kind & FID_C) || fileid_has(kind, kPreprocessedC)) {
    vec_add(drv.c_sources, interned);
    // C sources put no object on the link list; the parser's output file joins the p-code files
    // instead, next to those given directly.
    vec_add(drv.pcode_files, object_file_name(name, tgt_parser_output_ext()));
  } else if (fileid_has(kind, kPcode)) {
    vec_add(drv.pcode_files, interned);
  } else if (fileid_has(kind, FID_LIB_MIXED)) {
    // Checked before the single kinds, whose bits a mixed library also has.
    vec_add(drv.pcode_libraries, interned);
    vec_add(drv.link_objects, interned);
  } else if (fileid_has(kind, FID_LIB_PCODE)) {
    vec_add(drv.pcode_libraries, interned);
  } else if (fileid_has(kind, kObject) || fileid_has(kind, FID_LIB_OBJECTS)) {
    vec_add(drv.link_objects, interned);
  } else if (fileid_has(kind, kHex)) {
    vec_add(drv.hex_inputs, interned);
  } else if (fileid_has(kind, kXml)) {
    char *abs = osdep_absolutePath(name);
    // There is one slot, not a list, so a later project file replaces an earlier one.
    drv.xml_project = cache_string(abs);
    free(abs);
  } else {
    alert_fatal(msg::unknown_source_file_type, name);
  }
  return kind;
}

std::vector<std::string> split_words(const char *text, const char *delimiters) {
  vector *v = cache_split(text, delimiters);
  std::vector<std::string> out;
  // The words are copied into strings before the vector is destroyed, so the result doesn't depend
  // on it.
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.emplace_back(static_cast<const char *>(vec_elementAt(v, i)));
  vec_destroy(v);
  return out;
}

void builtin_symbols(void) {
  static const char *const kBuiltins[] = {
      "_nop",
      "_delay",
      "_delaywdt",
      "_delay3",
      "__va_start",
      "__va_arg",
      "__builtin_enum_label",
      "__builtin_ittype",
      "__builtin_unique_id",
      "__builtin_memcpy",
      "__builtin_software_breakpoint",
  };
  for (const char *b : kBuiltins) info_add_builtin(b);
}

void predefined_product_macros(void) {
  static const char *const kMacros[] = {"_TVG_CODE_", "__ZV",     "__ZV8",     "__ZV__",
                                        "__ZV8__",    "MORVEN_C", "_HAS_INT24"};
  // NULL marks a macro without a value, which info_dump prints as the bare name.
  for (const char *m : kMacros) info_add_macro(m, nullptr);
}

void write_prototypes(const char *file, const char *source_base) {
  FILE *in = fopen(file, "r");
  if (!in) {
    perror(file);
    return;
  }
  std::vector<std::string> lines;
  // The whole file is read and closed before anything is written, because the result goes back to
  // the same path.
  while (const char *line = cache_readLine(in)) {
    std::string l = line;
    // A last line without a newline may move up in the sort and would then run into the line after
    // it.
    if (l.empty() || l.back() != '\n') l += '\n';
    lines.push_back(l);
  }
  fclose(in);
  std::sort(lines.begin(), lines.end());

  FILE *out = fopen(file, "w");
  if (!out) {
    perror(file);
    return;
  }
  // The split depends on the sort: "extern" comes before "static", and everything from the first
  // line starting with 's' onwards forms the second group.
  auto firstStatic = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string &l) { return !l.empty() && l[0] == 's'; });
  std::vector<std::string> externs(lines.begin(), firstStatic);
  std::vector<std::string> statics(firstStatic, lines.end());
  fprintf(out, "/* Prototypes from %s.c */\n\n", source_base);
  fputs("/* extern functions - include these in a header file */\n\n", out);
  writeGuarded(out, externs);
  // The extern section is written even when empty, the static one only when it has lines.
  if (!statics.empty()) {
    fprintf(out, "/* static functions - include these in %s.c only */\n\n", source_base);
    writeGuarded(out, statics);
  }
  fclose(out);
}

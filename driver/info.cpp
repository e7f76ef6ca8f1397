// compiler_info: the macro table and the built-in list, and their dump.
#include "info.h"

#include "alert.h"
#include "chipinfo.h"
#include "driver.h"
#include "hash.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Collects macro and built-in names during a run and writes the selected ones out in sorted order.
// The add functions create the tables in cinfo on first use and store interned strings; info_dump
// reads them through sortedMacros and sortedBuiltins, which copy the pointers into fresh lists and
// leave the tables as they were. Output goes to standard output or to the file named in
// dopt.infofile, so the options must be set before the dump. info_reset returns cinfo to its empty
// state.
struct InfoMacro {
  const char *name;
  const char *value;  // NULL: no value
};

struct CompilerInfo {
  hash_table *macros = nullptr;  // name -> InfoMacro*
  vector *builtins = nullptr;    // interned names
};
CompilerInfo cinfo;

// Names compare after their leading underscores, then as they stand.
bool infoNameLess(const char *a, const char *b) {
  // "__ZV" sorts after "MORVEN_C" because "ZV" is compared with "MORVEN_C". The second comparison
  // gives names such as "_x" and "__x" a fixed order.
  const char *sa = a + strspn(a, "_"), *sb = b + strspn(b, "_");
  int c = strcmp(sa, sb);
  if (c != 0) return c < 0;
  return strcmp(a, b) < 0;
}

std::vector<InfoMacro *> sortedMacros() {
  std::vector<InfoMacro *> out;
  if (!cinfo.macros) return out;
  vector *values = hash_values(cinfo.macros);
  for (uint32_t i = 0; i < vec_size(values); ++i)
    out.push_back(static_cast<InfoMacro *>(vec_elementAt(values, i)));
  // Only the temporary vector goes; the records still belong to the table, so the returned
  // pointers last until info_reset.
  vec_destroy(values);
  std::sort(out.begin(), out.end(),
            [](const InfoMacro *x, const InfoMacro *y) { return infoNameLess(x->name, y->name); });
  return out;
}

std::vector<const char *> sortedBuiltins() {
  std::vector<const char *> out;
  for (uint32_t i = 0; cinfo.builtins && i < vec_size(cinfo.builtins); ++i)
    out.push_back(static_cast<const char *>(vec_elementAt(cinfo.builtins, i)));
  std::sort(out.begin(), out.end(), infoNameLess);
  return out;
}

FILE *openInfoFile(const char *mode) {
  FILE *f = fopen(dopt.infofile, mode);
  if (!f) alert_msg(msg::can_t_create_file_461, "compiler info", dopt.infofile);
  return f;
}

int writeDeviceName(void *, chip_info *ci) {
  if (!dopt.infofile) {
    printf("%s\n", ci->c_name);
    return 0;
  }
  // The file is opened in append mode for each device, so each name lands after what is already
  // there.
  if (FILE *f = openInfoFile("a")) {
    fprintf(f, "%s\n", ci->c_name);
    fclose(f);
  }
  return 0;
}

}  // namespace

void info_add_macro(const char *name, const char *value) {
  if (!name) return;
  if (!cinfo.macros) cinfo.macros = hash_new(127, hash_string, hash_stringCompare);
  const char *key = cache_string(name);
  auto *m = static_cast<InfoMacro *>(hash_lookup(cinfo.macros, key));
  if (!m) {
    m = new InfoMacro{key, nullptr};
    hash_insert(cinfo.macros, key, m);
  }
  // An existing record is updated in place, so a repeated name keeps one entry and a NULL value
  // clears an earlier one.
  m->value = value ? cache_string(value) : nullptr;
}

void info_add_builtin(const char *name) {
  if (!name) return;
  if (!cinfo.builtins) cinfo.builtins = vec_new();
  vec_add(cinfo.builtins, cache_string(name));
}

bool info_macro(const char *name, const char **value) {
  if (!cinfo.macros || !name) return false;
  auto *m = static_cast<InfoMacro *>(hash_lookup(cinfo.macros, cache_string(name)));
  if (!m) return false;
  *value = m->value;
  return true;
}

void info_dump(void) {
  FILE *out = stdout;
  if (dopt.infofile) {
    // Mode "w" empties the file even when only devices are selected, so the later appends start
    // from a fresh file.
    out = openInfoFile("w");
    if (!out) return;
  }
  uint64_t sel = dopt.info;
  if (sel & INFO_BUILTINS)
    for (const char *b : sortedBuiltins()) fprintf(out, "%s\n", b);
  if (sel & (INFO_DEFINES | INFO_DEFVALS))
    for (InfoMacro *m : sortedMacros()) {
      // INFO_DEFINES wins when both bits are set: values are then left out for all macros.
      if (!m->value || (sel & INFO_DEFINES))
        fprintf(out, "#define %s\n", m->name);
      else
        fprintf(out, "#define %s %s\n", m->name, m->value);
    }
  if (sel & INFO_CONF) {
    for (InfoMacro *m : sortedMacros()) fprintf(out, "#define %s\n", m->name);
    std::vector<const char *> builtins = sortedBuiltins();
    if (!builtins.empty()) fprintf(out, "\n");
    for (const char *b : builtins) fprintf(out, "#function %s\n", b);
  }
  // The file must be closed before the device step, which opens the same path again; otherwise
  // buffered text could land after the device names.
  if (out != stdout)
    fclose(out);
  else
    fflush(stdout);
  if (sel & INFO_DEVICES) {
    chipinfo_foreach(drv.chip_database, nullptr, writeDeviceName);
    fflush(stdout);
  }
}

void info_reset(void) {
  if (cinfo.macros) {
    // The table holds only pointers to records made with new, so they are deleted here before the
    // table that leads to them is destroyed.
    vector *values = hash_values(cinfo.macros);
    for (uint32_t i = 0; i < vec_size(values); ++i)
      delete static_cast<InfoMacro *>(vec_elementAt(values, i));
    vec_destroy(values);
    hash_destroy(cinfo.macros);
  }
  if (cinfo.builtins) vec_destroy(cinfo.builtins);
  // Null pointers make the next add build new tables.
  cinfo = {};
}

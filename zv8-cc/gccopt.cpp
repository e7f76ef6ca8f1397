// gccopt: keying, lookup, the option walk and the help pages.
#include "gccopt.h"

#include "alert.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// options_initialize fills the table, the keys and the separators; option_lookup and the help
// pages depend on them. current and whole_word change during the walk and tell a handler why it
// was called.
GccEngineState gccopt;

namespace {

// The two letters the device names of the ZEP family begin with.
const char *const kZepDevicePrefix = "zm";

bool startsWithNoCase(const char *text, const char *prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

std::string caseOf(const char *name, int (*convert)(int)) {
  std::string out = name;
  // The cast keeps characters above 127 from reaching tolower or toupper as negative values, which
  // is undefined.
  for (char &c : out) c = static_cast<char>(convert(static_cast<unsigned char>(c)));
  return out;
}

// emplace keeps an existing key, so of two records with the same key the earlier one in the table
// is found.
void addKey(const std::string &key, size_t index) { gccopt.keys.emplace(key, index); }

// The text after the colon of a pass-through prefix ("LKR:," gives ","),
// or null when the prefix holds no separator list.
const char *listSeparators(const char *prefix) {
  const char *colon = prefix ? strchr(prefix, ':') : nullptr;
  // A prefix that ends in its colon, such as "LKR:", also counts as having no list.
  return colon && colon[1] ? colon + 1 : nullptr;
}

[[noreturn]] void badPrefix(const GccOption &r) {
  alert_msg(msg::invalid_syntax_for_option, r.prefix ? r.prefix : "unknown");
  gccopt_finish(1);
}

const GccOption *find(const std::string &key) {
  auto it = gccopt.keys.find(key);
  // The pointer leads into the table and stays valid because the table does not grow once keying
  // has begun.
  return it == gccopt.keys.end() ? nullptr : &gccopt.table[it->second];
}

void appendAll(vector *to, vector *from) {
  for (uint32_t i = 0; i < vec_size(from); ++i) vec_add(to, vec_elementAt(from, i));
}

void printRecord(const GccOption &r) {
  // A name longer than 25 characters gets a line of its own, with the help text below it in the
  // usual column.
  if (strlen(r.name) <= 25)
    printf("  %-25s %s\n", r.name, r.help);
  else
    printf("  %s\n  %-25s %s\n", r.name, "", r.help);
}

// The records a help page lists for a selection of classes, in table order.
void printRecords(uint64_t selection) {
  for (const GccOption &r : gccopt.table) {
    // Records whose handler options_initialize cleared are not offered by this front end and stay
    // off its pages.
    if (!r.handler || (r.flags & (GO_HIDDEN | GO_SUB))) continue;
    if (!(r.flags & (GO_ZV8CC | GO_KORAS)) || !(r.flags & selection)) continue;
    printRecord(r);
  }
}

}  // namespace

// For "-mcpu=KOR18F4520" the text after "=" is used, "KOR" is dropped, and "18F4520" gives
// KIND_KOR18; "16F877" gives KIND_MIDRANGE. The ZEP prefixes are tried first.
unsigned option_DeviceType(const char *word) {
  const char *equals = strchr(word, '=');
  const char *name = equals ? equals + 1 : word;
  if (startsWithNoCase(name, kZepDevicePrefix) || startsWithNoCase(name, "zep")) return KIND_ZEP;
  for (const char *p : {"rf", "vqp", "vqv"})
    if (startsWithNoCase(name, p)) return KIND_MIDRANGE;
  if (startsWithNoCase(name, "kor")) name += 3;
  if (!strncmp(name, "18", 2)) return KIND_KOR18;
  for (const char *p : {"10", "12", "14", "16"})
    if (!strncmp(name, p, 2)) return KIND_MIDRANGE;
  return KIND_NONE;
}

void gccopt_finish(int status) {
  fflush(stdout);
  if (gccopt.finish) gccopt.finish(status);
  // Reached when no finish routine is set or when it returns, so callers can rely on not getting
  // control back.
  exit(status);
}

void options_initialize(const GccOption *table, uint64_t mask, const GccOption *overrides) {
  if (gccopt.initialized) return;
  gccopt.initialized = true;
  // All records are copied before the first is keyed, since keys hold table indexes and find hands
  // out pointers.
  for (const GccOption *r = table; r->name; ++r) gccopt.table.push_back(*r);
  for (size_t i = 0; i < gccopt.table.size(); ++i) {
    GccOption &r = gccopt.table[i];
    for (const GccOption *o = overrides; o && o->name; ++o)
      if (!strcmp(o->name, r.name)) {
        // The replacement happens before the mask test, so the flags of the override decide
        // whether the option is offered.
        r = *o;
        break;
      }
    if (!(r.flags & mask)) {
      r.handler = nullptr;
      continue;
    }
    // Sub-options are keyed under their tool, as in "<LKR>-Map", and so cannot be confused with a
    // top-level option of the same name.
    std::string tool = (r.flags & GO_SUB) ? cache_printf("<%s>", r.prefix) : "";
    if (r.flags & GO_LIST) {
      const char *separators = listSeparators(r.prefix);
      if (!separators) badPrefix(r);
      // The separators of all lists are pooled, because option_lookup has to cut a word before it
      // knows which record it belongs to.
      for (const char *s = separators; *s; ++s)
        if (gccopt.separators.find(*s) == std::string::npos) gccopt.separators += *s;
    }
    if (r.flags & GO_ANYCASE) {
      // Only the all-lower and all-upper spellings get a key; mixed case does not match as a whole
      // name.
      addKey(tool + caseOf(r.name, tolower), i);
      addKey(tool + caseOf(r.name, toupper), i);
    } else {
      addKey(tool + r.name, i);
    }
  }
}

// With the separators "=" and ",", the word "-Wl,-Map=x" is not a key itself, is cut to "-Wl" and
// found there. "-O2" holds no separator and is tried as "-O". A word of one or two characters gets
// only the first try.
const GccOption *option_lookup(const char *word, const char *tool) {
  std::string keyed = tool ? cache_printf("<%s>", tool) : "";
  if (const GccOption *r = find(keyed + word)) return r;
  size_t length = strlen(word);
  if (length <= 2) return nullptr;
  // Separators at the very start of the word do not cut it.
  const char *separators = gccopt.separators.c_str();
  size_t lead = strspn(word, separators);
  size_t cut = lead + strcspn(word + lead, separators);
  if (lead < cut && cut < length)
    if (const GccOption *r = find(keyed + std::string(word, cut))) return r;
  return find(keyed + std::string(word, 2));
}

vector *options_handler(vector *args, unsigned kind, const GccOption *parent, bool top,
                        GccHandler fallback) {
  vector *result = vec_new();
  std::string tool;
  // "LKR:," becomes "LKR", the name under which the sub-options were keyed.
  if (parent) tool.assign(parent->prefix, strcspn(parent->prefix, ":"));
  int skip = 0;
  for (uint32_t i = 0; i < vec_size(args); ++i) {
    if (skip > 0) {
      --skip;
      continue;
    }
    const char *word = static_cast<const char *>(vec_elementAt(args, i));
    const GccOption *r = option_lookup(word, parent ? tool.c_str() : nullptr);
    if (r && r->handler && !(r->flags & GO_LIST)) {
      // Set before the call because handlers read the matched record from here, as zv8-ar's hKey
      // does.
      gccopt.current = r;
      skip = r->handler(kind, word, result, args, i);
      continue;
    }
    if (r && r->handler) {
      const char *separators = listSeparators(r->prefix);
      if (!separators) badPrefix(*r);
      size_t nameLength = strlen(r->name);
      // Steps over the name and one separator: in "-Wl,-Map=x" the name has 3 characters and the
      // list begins at offset 4, "-Map=x".
      const char *list = strlen(word) > nameLength ? word + nameLength + 1 : "";
      vector *parts = cache_split(list, separators);
      vector *translated = options_handler(parts, kind, r, false, fallback);
      if (vec_size(translated) > 0) {
        appendAll(result, translated);
      } else {
        // The nested walk may have left another record here, so it is set again before the whole
        // word is handed over.
        gccopt.current = r;
        gccopt.whole_word = true;
        skip = r->handler(kind, word, result, args, i);
        gccopt.whole_word = false;
      }
      vec_destroy(translated);
      vec_destroy(parts);
      continue;
    }
    if (fallback) skip = fallback(kind, word, result, args, i);
    // Inside a list, a part without a record goes to the handler of the pass-through option it
    // came in.
    if (parent) {
      gccopt.current = parent;
      skip = parent->handler(kind, word, result, args, i);
    } else if (top) {
      if (gccopt.warn_unrecognized && kind_is_kor(kind) && word[0] == '-')
        alert_msg(msg::unrecognized_option, word);
      // At the top level the word itself is passed on; this is how file names reach the result.
      vec_add(result, cache_string(word));
    }
  }
  return result;
}

int noTranslation(unsigned, const char *word, vector *out, vector *, uint32_t) {
  vec_add(out, cache_string(word));
  return 0;
}

// "--help=target,joined" gives 0x8 | 0x100 = 0x108. Unknown names add no bit, so a list of nothing
// else gives 0 and selects no records.
uint64_t help_selection(const char *word) {
  const char *equals = strchr(word, '=');
  if (!equals) return GO_HELP_DEFAULT;
  if (equals[1] == '\0') {
    alert_msg(msg::invalid_syntax_for_option, word);
    gccopt_finish(1);
  }
  static const struct {
    const char *name;
    uint64_t bit;
  } classes[] = {
      {"common", GO_COMMON}, {"optimizers", GO_OPTIMIZERS}, {"params", GO_PARAMS},
      {"target", GO_TARGET}, {"warnings", GO_WARNINGS},     {"undocumented", GO_UNDOC},
      {"joined", GO_JOINED}, {"separate", GO_SEPARATE},
  };
  uint64_t selection = 0;
  vector *names = cache_split(equals + 1, ",");
  for (uint32_t i = 0; i < vec_size(names); ++i)
    for (const auto &c : classes)
      if (!strcmp(c.name, static_cast<const char *>(vec_elementAt(names, i)))) selection |= c.bit;
  vec_destroy(names);
  return selection;
}

// The records come from the engine's table, so options_initialize must have run; otherwise only
// the two heading lines appear.
void print_usage(const char *program, uint64_t selection) {
  printf("Usage: %s [options] file...\nOptions:\n", program);
  printRecords(selection);
  gccopt_finish(0);
}

// Returns to the caller, unlike print_usage, so that print_target_help can add its other sections.
void print_target_options(void) {
  printf("\nThe following options are KOR10/12/14/16/18 target specific:\n");
  printRecords(GO_TARGET);
}

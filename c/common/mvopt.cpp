// mvopt: gathering the words of a run and applying the option table to them.
#include "mvopt.h"

#include "alert.h"
#include "chipinfo.h"
#include "cmdline.h"
#include "hash.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the words of a run into settings by walking a table of option records. mvopt_process
// gathers the words, moves those without a leading dash into a file list, sorts the table in place
// and offers the remaining words to one record after another. A word that names a record is
// removed and goes to mvopt_dispatch, which checks the argument against the flags, raises the
// record's count and lets applyKind store or hand on the value. The static state holds two hooks,
// to be set before the run that needs them, and the file list, which is published only while a run
// is going on.
struct MvoptState {
  MvAfterOption afterOption = nullptr;
  MvHelpPrinter helpPrinter = nullptr;
  vector *files = nullptr;  // input files of the running mvopt_process
};
MvoptState mvopt;

// Largest part of the options file that is read.
constexpr size_t kOptionsFileLimit = 16383;

bool equalsNoCase(const char *a, const char *b) { return hash_stringCompareNoCase(a, b) == 0; }

// Appends the words of one text, split like a line of a command file.
void appendTextWords(const char *text, vector *words) {
  // osdep_argc belongs to the latest osdep_getargs call, so it must be read before another call is
  // made. Index 0 is left out because the program name is passed in and is not a word of the run.
  char **args = osdep_getargs(text, cmdline_progname());
  for (int i = 1; i < osdep_argc; ++i) vec_add(words, cache_string(args[i]));
}

void appendStdinWords(vector *words) {
  char **args = osdep_getargs(nullptr, cmdline_progname());
  for (int i = 1; i < osdep_argc; ++i) vec_add(words, cache_string(args[i]));
}

// The options file of the current directory, read in one piece with every
// line end turned into a blank.
void appendOptionsFileWords(const char *product, vector *words) {
  // Product "ABC" gives ".ABC_OPTIONS". The file is optional: if it cannot be opened, no words are
  // added and no message is given.
  const char *name = cache_printf(".%s_OPTIONS", product);
  FILE *f = fopen(name, "r");
  if (!f) return;
  std::string text(kOptionsFileLimit, '\0');
  size_t n = fread(text.data(), 1, kOptionsFileLimit, f);
  fclose(f);
  // Cuts the buffer to the bytes really read. A file longer than kOptionsFileLimit loses its tail
  // without a message, possibly in the middle of a word.
  text.resize(n);
  for (char &c : text)
    if (c == '\n' || c == '\r') c = ' ';
  appendTextWords(text.c_str(), words);
}

// The order of the sources matters: words are applied to a record in the order they are gathered,
// so for an option that overwrites its variable the command line wins over the options file, and
// that file over the environment.
void gatherWords(int argc, char **argv, const char *product, vector *words) {
  if (product) {
    if (const char *env = getenv(cache_printf("%s_OPTIONS", product))) appendTextWords(env, words);
    appendOptionsFileWords(product, words);
  }
  // Decided by argc alone, so this source is used even when the environment or the options file
  // has already supplied words.
  if (argc <= 1) {
    appendStdinWords(words);
    return;
  }
  if (product) {
    // The first "@file" word replaces the whole command line: the words before and after it are
    // dropped, while those from the environment and the options file stay. Without a product an
    // "@" word is an ordinary word and ends up as an input file name.
    for (int i = 1; i < argc; ++i) {
      const char *word = argv[i];
      if (!word || word[0] != '@') continue;
      if (word[1] == '\0') alert_fatal(msg::command_file_not_specified);
      // Opened just to report a missing file with this message before cmdline_file_words reads it.
      // alert_fatal must not return here, since f is closed next.
      FILE *f = fopen(word + 1, "r");
      if (!f) alert_fatal(msg::can_t_open_file_141, "command", word + 1);
      fclose(f);
      cmdline_file_words(word + 1, words);
      return;
    }
  }
  for (int i = 1; i < argc; ++i)
    if (argv[i]) vec_add(words, cache_string(argv[i]));
}

bool hasDirectory(const char *path) { return strchr(path, '/') != nullptr; }

// Two input files that would give the same intermediate or object names.
bool filesConflict(const char *a, const char *b) {
  // The extension decides which rule applies. An .xml file conflicts with nothing, and two files
  // that are neither .c nor .vem never conflict, even if they are the same file named twice.
  const char *ea = osdep_extension(a), *eb = osdep_extension(b);
  if (equalsNoCase(ea, ".xml") || equalsNoCase(eb, ".xml")) return false;
  char *sa = osdep_stem(a), *sb = osdep_stem(b);
  bool sameStem = equalsNoCase(sa, sb);
  free(sa);
  free(sb);
  if (!sameStem) return false;
  bool ca = equalsNoCase(ea, ".c"), cb = equalsNoCase(eb, ".c");
  if (ca && cb) return true;
  // One C file clashes with any other kind of file of the same stem that is named without a
  // directory. With equal stems, "a.c" and "a.obj" conflict, but "a.c" and "lib/a.obj" do not.
  if ((ca && !hasDirectory(b)) || (cb && !hasDirectory(a))) return true;
  return equalsNoCase(ea, ".vem") && equalsNoCase(eb, ".vem") && !hasDirectory(a) &&
         !hasDirectory(b);
}

// Leaves only words starting with '-' in words and moves the others to files in their order. After
// a removal the next word slides into position i, so i advances only past words that stay.
void takeInputFiles(vector *words, vector *files) {
  for (uint32_t i = 0; i < vec_size(words);) {
    const char *word = static_cast<const char *>(vec_elementAt(words, i));
    if (word[0] == '-') {
      ++i;
      continue;
    }
    vec_removeAt(words, i);
    if (word[0] == '\0') continue;  // an empty word names nothing
    // Compares the new file with the ones accepted so far, so each pair is checked once, when its
    // later member arrives.
    for (uint32_t k = 0; k < vec_size(files); ++k) {
      const char *other = static_cast<const char *>(vec_elementAt(files, k));
      if (filesConflict(word, other)) alert_fatal(msg::source_file_conflicts_with, word, other);
    }
    vec_add(files, word);
  }
}

// A request for help on one option: "-x=help" or "--name=help".
bool isHelpRequest(const char *word) {
  if (word[0] != '-') return false;
  // Only the text after the first '=' counts: "--list=help" is a request, "--list=a=help" is not.
  const char *eq = strchr(word, '=');
  return eq && equalsNoCase(eq + 1, "help");
}

// Finds the terminator, the record with order 0. The sort must stop before it, or the loops that
// look for order 0 would no longer find the end in its place.
MvOption *tableEnd(MvOption *table) {
  MvOption *p = table;
  while (p->order != 0) ++p;
  return p;
}

// The argument a word gives a record, or false when the word does not name
// it.  *argument is NULL when the word gives none.
bool wordNames(const MvOption *record, const char *word, const char **argument) {
  // The length of the name selects the syntax: longer names need two dashes and take an argument
  // after '=', one-character names need one dash and take whatever follows the letter. Case is
  // ignored in both.
  size_t nameLength = strlen(record->name);
  if (nameLength > 1) {
    if (word[0] != '-' || word[1] != '-' || word[2] == '\0') return false;
    const char *rest = word + 2;
    const char *eq = strchr(rest, '=');
    // Lengths must be equal before the text is compared, so abbreviations are refused: "--out=x"
    // has length 3 and does not name a record called "output". In "--output=" the argument is
    // empty and is reported as none.
    size_t length = eq ? static_cast<size_t>(eq - rest) : strlen(rest);
    if (length != nameLength || strncasecmp(rest, record->name, length) != 0) return false;
    *argument = eq && eq[1] ? eq + 1 : nullptr;
    return true;
  }
  if (word[0] != '-' || word[1] == '-' || word[1] == '\0') return false;
  if (tolower(static_cast<unsigned char>(word[1])) !=
      tolower(static_cast<unsigned char>(record->name[0])))
    return false;
  *argument = word[2] ? word + 2 : nullptr;
  return true;
}

// Combines the values of the selected entries: selected values 1 and 4 give 5. With no table or no
// selected entry the result is 0.
uint64_t defaultValue(const MvSubOption *subs) {
  uint64_t v = 0;
  for (const MvSubOption *s = subs; s && s->names; ++s)
    if (s->flags & MVOPT_SUB_SELECTED) v |= s->value;
  return v;
}

// Kind 7: a decimal number, optionally signed, that fits in 32 bits.
bool parseDecimal(const char *text, int32_t *out) {
  // strtol would skip leading blanks, so a digit is demanded right after the optional sign. This
  // refuses " 5", "-" and an empty text.
  const char *digits = text + (text[0] == '-' || text[0] == '+');
  if (!isdigit(static_cast<unsigned char>(*digits))) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise look like a bad number.
  errno = 0;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  // The explicit limits are needed where long has 64 bits: "2147483648" converts without an error
  // there but does not fit. The test of *end refuses trailing text such as "12x".
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

void applyKind(MvOption *record, const char *argument) {
  switch (record->kind) {
    case MVOPT_HANDLER:
      if (record->handler) record->handler(record, argument);
      break;
    case MVOPT_SET:
    case MVOPT_SET_PLAIN:
      // The count has already been raised by mvopt_dispatch, so it is 1 on the first use, which
      // lets the parser drop the default value then.
      mvopt_parse_suboptions(1, argument, record->suboptions, record->value, record->count);
      break;
    case MVOPT_ONEOF:
      mvopt_parse_suboptions(2, argument, record->suboptions, record->value, record->count);
      break;
    case MVOPT_NAMED: {
      uint64_t v = 0;
      // Takes the argument as one whole name: no comma list, and "default" has no special meaning
      // here. Without an argument the variable becomes 0.
      if (argument) {
        const MvSubOption *s = record->suboptions;
        while (s && s->names && !mvopt_name_matches(s->names, argument)) ++s;
        if (!s || !s->names) alert_fatal(msg::unknown_suboption, argument);
        v = s->value;
      }
      *record->value = v;
      break;
    }
    case MVOPT_FLAG:
      *record->flag = 1;
      break;
    case MVOPT_COUNT:
      ++*record->flag;
      break;
    case MVOPT_NUMBER: {
      // An option given without its number stores 0.
      int32_t v = 0;
      if (argument && !parseDecimal(argument, &v))
        alert_fatal(msg::bad_option_value_928, mvopt_display_name(record));
      *record->flag = v;
      break;
    }
    case MVOPT_HEX: {
      uint32_t v = 0;
      if (!chipinfo_parse_hex(argument, &v))
        alert_fatal(msg::bad_option_value_928, mvopt_display_name(record));
      if (record->number_handler) record->number_handler(record, v);
      break;
    }
    case MVOPT_RANGES: {
      // A missing argument acts as an empty list and calls no handler. chipinfo_next_range has to
      // move p past the item it read, since the loop ends only when p reaches the end of the text.
      const char *p = argument ? argument : "";
      while (*p) {
        uint32_t lo = 0, hi = 0;
        if (!chipinfo_next_range(&p, &lo, &hi))
          alert_fatal(msg::bad_range_in_option, mvopt_display_name(record));
        if (record->range_handler) record->range_handler(record, lo, hi);
      }
      break;
    }
    case MVOPT_SIGNED_RANGES:
      // A missing argument is accepted and does nothing, but an empty string is an error, because
      // mvopt_parse_ranges refuses it.
      if (argument &&
          !mvopt_parse_ranges(record, argument, record->range_handler, record->remove_handler))
        alert_fatal(msg::bad_range_list_in_option, mvopt_display_name(record));
      break;
    default:
      break;
  }
}

}  // namespace

// Both hooks stay set from one run to the next; a null pointer turns a hook off.
void mvopt_setAfterOption(MvAfterOption hook) { mvopt.afterOption = hook; }
void mvopt_setHelpPrinter(MvHelpPrinter printer) { mvopt.helpPrinter = printer; }

// Input files are separated before the first record is applied, so a handler sees the complete
// list. The vector is destroyed when mvopt_process returns, so callers must not keep it.
vector *mvopt_input_files(void) { return mvopt.files; }

int mvopt_process(MvOption *table, int argc, char **argv, MvFileCallback file_callback,
                  const char *product) {
  vector *words = vec_new();
  vector *files = vec_new();
  mvopt.files = files;
  gatherWords(argc, argv, product, words);
  takeInputFiles(words, files);

  // Each normal return goes through here, so that mvopt.files never points to a destroyed vector
  // after the run.
  auto finish = [&](int result) {
    vec_destroy(words);
    vec_destroy(files);
    mvopt.files = nullptr;
    return result;
  };

  if (vec_size(words) > 0) {
    // Only the first word left after the file names are taken out can ask for help. This happens
    // before sorting and before any record is applied, so the printer gets the table in its
    // present order and no handler has run. The result is 1 even without a printer.
    const char *first = static_cast<const char *>(vec_elementAt(words, 0));
    if (isHelpRequest(first)) {
      if (mvopt.helpPrinter) mvopt.helpPrinter(table, first);
      return finish(1);
    }
  }

  // Lone dashes name nothing.
  for (uint32_t i = 0; i < vec_size(words);) {
    // Taken out here, since no record can match them and they would be reported as unknown options
    // at the end.
    const char *word = static_cast<const char *>(vec_elementAt(words, i));
    if (!strcmp(word, "-") || !strcmp(word, "--"))
      vec_removeAt(words, i);
    else
      ++i;
  }

  MvOption *end = tableEnd(table);
  // Rearranges the caller's table itself, so a record's address from before the run may afterwards
  // hold another record; look it up again by id. Records of equal priority keep their order.
  std::stable_sort(table, end,
                   [](const MvOption &a, const MvOption &b) { return a.order > b.order; });

  // Records form the outer loop, so priority beats word order: for "-b -a" with a higher priority
  // on a, a is applied first. Repeated uses of one option keep the order of the words.
  for (MvOption *record = table; record != end; ++record) {
    if (!record->name) {
      if (mvopt_dispatch(record, nullptr)) return finish(1);
      continue;
    }
    for (uint32_t i = 0; i < vec_size(words);) {
      const char *word = static_cast<const char *>(vec_elementAt(words, i));
      const char *argument = nullptr;
      if (!wordNames(record, word, &argument)) {
        ++i;
        continue;
      }
      // Removed before dispatch, so i already stands on the next word. A later record with the
      // same name finds nothing left, and what remains after the last record is unknown.
      vec_removeAt(words, i);
      // A stop ends the run at once: records of lower priority are not applied, unknown words are
      // not reported and no file is passed on.
      if (mvopt_dispatch(record, argument)) return finish(1);
    }
  }

  for (uint32_t i = 0; i < vec_size(words); ++i)
    alert_msg(msg::unknown_option, static_cast<const char *>(vec_elementAt(words, i)));
  if (file_callback)
    for (uint32_t i = 0; i < vec_size(files); ++i)
      file_callback(static_cast<const char *>(vec_elementAt(files, i)));
  return finish(0);
}

// The checks come before any change to the record, and the order of the last steps matters: count,
// apply, then the hook, which thus sees the new value. The result is the masked flag bit, so test
// it for nonzero and not for 1.
uint64_t mvopt_dispatch(MvOption *record, const char *argument) {
  if ((record->argflags & MVOPT_DEFUNCT) && record->name)
    alert_msg(msg::option_is_defunct_and_has_no, mvopt_display_name(record));
  if ((record->argflags & MVOPT_ARG_REQUIRED) && !argument)
    alert_fatal(msg::missing_argument_to_option, mvopt_display_name(record));
  if (!(record->argflags & (MVOPT_ARG_REQUIRED | MVOPT_ARG_ALLOWED)) && argument)
    alert_fatal(msg::extraneous_argument_to_option, mvopt_display_name(record));
  // Tested before the increment: the first use finds 0 and passes, the second finds 1 and is
  // fatal.
  if ((record->argflags & MVOPT_ONCE) && record->count != 0)
    alert_fatal(msg::duplicate_option, mvopt_display_name(record));
  ++record->count;
  applyKind(record, argument);
  if (mvopt.afterOption) mvopt.afterOption(record->id);
  return record->argflags & MVOPT_STOP;
}

void mvopt_parse_suboptions(int mode, const char *argument, MvSubOption *subs, uint64_t *value,
                            uint32_t count) {
  // The first use of a set replaces the default unless its list begins with a sign or a comma.
  // With default 6, "a" (value 1) gives 1, while "+a" gives 7. Later uses build on the value
  // already there.
  if (mode == 1 && count == 1) {
    if (!argument) {
      *value = 0;
      return;
    }
    if (argument[0] != '+' && argument[0] != ',' && argument[0] != '-') *value = 0;
  } else if (!argument) {
    return;
  }

  const char *p = argument;
  while (*p) {
    // Items end at a comma or a newline. The separator is stepped over below, and empty items, as
    // in "a,,b", are skipped.
    size_t length = strcspn(p, ",\n");
    std::string item(p, length);
    p += length;
    if (*p) ++p;
    if (item.empty()) continue;

    // Keeps the item with its sign and text for the error message, since item is cut down next.
    std::string written = item;
    char sign = 0;
    // Signs have a meaning only in sets; in a choice a leading '+' or '-' stays part of the name.
    if (mode == 1 && (item[0] == '+' || item[0] == '-')) {
      sign = item[0];
      item.erase(0, 1);
    }
    std::string text;
    bool hasText = false;
    // Splits at the first colon, so "name:x:y" has the text "x:y".
    size_t colon = item.find(':');
    if (colon != std::string::npos) {
      text = item.substr(colon + 1);
      hasText = true;
      item.resize(colon);
    }

    MvSubOption *match = nullptr;
    for (MvSubOption *s = subs; s && s->names; ++s)
      if (mvopt_name_matches(s->names, item.c_str())) {
        // The first matching entry wins, and table names are tried before the words all, none and
        // default, so a table can define these itself.
        match = s;
        break;
      }
    uint64_t itemValue = 0;
    if (match) {
      itemValue = match->value;
    } else if (mode == 1 && equalsNoCase(item.c_str(), "all")) {
      // Sets all 64 bits, including those no entry stands for. With a '-' sign it therefore clears
      // the whole value.
      itemValue = ~static_cast<uint64_t>(0);
    } else if (mode == 1 && equalsNoCase(item.c_str(), "none")) {
      itemValue = 0;
    } else if (equalsNoCase(item.c_str(), "default")) {
      itemValue = defaultValue(subs);
    } else {
      alert_fatal(msg::unknown_suboption, written.c_str());
    }

    // Text is stored only if the entry has a place for it. Otherwise it is reported and dropped,
    // but the item's value still takes effect.
    if (hasText) {
      if (match && match->param)
        *match->param = text;
      else
        alert_msg(msg::sub_options_ignored, item.c_str(), text.c_str());
    }

    if (sign == '+') {
      *value |= itemValue;
    } else if (sign == '-') {
      *value &= ~itemValue;
    } else if (mode == 1) {
      *value |= itemValue;
    } else {
      *value = itemValue;
      // A choice ends with its first item that is not empty; the rest of the list is not even
      // checked.
      return;
    }
  }
}

bool mvopt_parse_ranges(MvOption *record, const char *text, MvRangeHandler add,
                        MvRangeHandler remove) {
  if (!text || !*text) return false;
  const char *p = text;
  while (*p) {
    char sign = 0;
    // A sign holds for one item only, so in "-1-2,3-4" the second range is added again.
    if (*p == '+' || *p == '-') sign = *p++;
    uint32_t lo = 0, hi = 0;
    if (!chipinfo_next_range(&p, &lo, &hi)) return false;
    // A null handler skips the call, but the item is still read and checked.
    MvRangeHandler h = sign == '-' ? remove : add;
    if (h) h(record, lo, hi);
  }
  return true;
}

bool mvopt_name_matches(const char *names, const char *word) {
  if (!names || !word) return false;
  std::string list = names;
  // Everything from the first colon on is cut off before the list is split, so a name placed after
  // it can never match.
  size_t colon = list.find(':');
  if (colon != std::string::npos) list.resize(colon);
  size_t start = 0;
  for (;;) {
    size_t end = list.find(';', start);
    std::string name =
        list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Compares whole names and ignores case: in "mot;motorola" the word "MOT" matches and "moto"
    // does not.
    if (equalsNoCase(name.c_str(), word)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

MvOption *mvopt_find(MvOption *table, int32_t id) {
  for (MvOption *p = table; p->order != 0; ++p)
    if (p->id == id) return p;
  return nullptr;
}

MvOption *mvopt_find_by_name(MvOption *table, const char *name) {
  if (!name) return nullptr;
  for (MvOption *p = table; p->order != 0; ++p)
    if (p->name && equalsNoCase(p->name, name)) return p;
  return nullptr;
}

// Looks for an equal value, not for shared bits: 3 does not find the entries 1 and 2.
MvSubOption *mvopt_find_suboption(MvSubOption *subs, uint64_t value) {
  for (MvSubOption *s = subs; s && s->names; ++s)
    if (s->value == value) return s;
  return nullptr;
}

void mvopt_setvalue(MvOption *record, uint64_t value) {
  if (record->value)
    *record->value = value;
  else if (record->flag)
    *record->flag = static_cast<int32_t>(value);
  for (MvSubOption *s = record->suboptions; s && s->names; ++s) {
    // Clearing the lowest set bit leaves 0 only for a single bit: 4 & 3 is 0, but 6 & 5 is 4, so
    // an entry of value 6 keeps its flag as it was.
    if (s->value == 0 || (s->value & (s->value - 1)) != 0) continue;  // not a single bit
    if (value & s->value)
      s->flags |= MVOPT_SUB_SELECTED;
    else
      s->flags &= ~MVOPT_SUB_SELECTED;
  }
}

void mvopt_value_from_flags(MvOption *record) {
  // The range test relies on MVOPT_SET, MVOPT_ONEOF and MVOPT_SET_PLAIN being consecutive numbers.
  if (record->kind < MVOPT_SET || record->kind > MVOPT_SET_PLAIN || !record->value) return;
  *record->value = defaultValue(record->suboptions);
}

const char *mvopt_display_name(const MvOption *record) {
  // One buffer serves all calls, so two results in the same message would both show the later
  // name.
  static std::string buffer;
  buffer = mvopt_is_long(record) ? "--" : "-";
  buffer += record->name ? record->name : "";
  return buffer.c_str();
}

bool mvopt_is_long(const MvOption *record) { return record->name && strlen(record->name) > 1; }

int32_t mvopt_id(const MvOption *record) { return record->id; }

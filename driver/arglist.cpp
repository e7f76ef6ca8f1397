// ArgList: building the argument list of a tool run.
#include "arglist.h"

#include "driver.h"
#include "info.h"
#include "lists.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The list owns the ArgItem but not the text. The pointer is stored as given, so it must stay
// valid until the list is freed.
void append(ArgList *list, const char *text, uint32_t flags) {
  if (!text) return;
  list_append(list->items, new ArgItem{text, flags});
}

void prepend(ArgList *list, const char *text) {
  if (!text) return;
  list_prepend(list->items, new ArgItem{text, 0});
}

// The cast matters because isalnum is undefined for negative char values. The terminating 0 is not
// a name character, so nameAt stops at the end of the string.
bool isNameChar(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '?' || c == '_';
}

std::string nameAt(const char *p) {
  const char *q = p;
  while (isNameChar(*q)) ++q;
  return std::string(p, static_cast<size_t>(q - p));
}

// Positions in an option where a name starts: after the letter, and after
// each comma when `commas` is set.
std::vector<size_t> nameStarts(const char *option, bool commas) {
  // Index 2 skips the dash and the letter, so callers must first make sure that option[1] is not
  // 0.
  std::vector<size_t> starts = {2};
  if (commas)
    for (size_t i = 2; option[i]; ++i)
      if (option[i] == ',') starts.push_back(i + 1);
  return starts;
}

// The option letter matches in either case, as `letter` arrives in lower case, but the names
// compare case-sensitively.
bool userNames(const char *userOption, char letter, const std::string &name) {
  if (userOption[0] != '-' || !userOption[1]) return false;
  if (tolower(static_cast<unsigned char>(userOption[1])) != letter) return false;
  for (size_t start : nameStarts(userOption, true))
    if (nameAt(userOption + start) == name) return true;
  return false;
}

}  // namespace

ArgList *arglist_new(int tool) { return new ArgList{tool, list_new(), 0}; }

void arglist_free(ArgList *list) {
  if (!list) return;
  // Only the items are deleted here. Their texts may be interned or belong to the caller.
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n))
    delete static_cast<ArgItem *>(list_node_data(n));
  list_free(list->items);
  delete list;
}

void arglist_add(ArgList *list, const char *text) {
  if (text) append(list, cache_string(text), 0);
}

void arglist_add_raw(ArgList *list, const char *text) { append(list, text, 0); }

void arglist_add_flag(ArgList *list, uint32_t flags, const char *text) {
  append(list, text, flags);
}

void arglist_addf(ArgList *list, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const char *text = cache_vprintf(format, ap);
  va_end(ap);
  append(list, text, 0);
}

// A NULL value gives a plain "-DNAME". The name and value go to info_add_macro separately, not as
// the joined text.
void arglist_add_define(ArgList *list, const char *macro, const char *value) {
  DB_ASSERT(macro && *macro && strncmp(macro, "-D", 2) != 0 && !strchr(macro, '='));
  DB_ASSERT(!value || (*value && !strchr(value, '=')));
  if (!macro) return;
  append(list, value ? cache_printf("-D%s=%s", macro, value) : cache_printf("-D%s", macro), 0);
  info_add_macro(macro, value);
}

void arglist_prepend(ArgList *list, const char *text) {
  if (text) prepend(list, cache_string(text));
}

void arglist_prepend_raw(ArgList *list, const char *text) { prepend(list, text); }

// The first name that the user also sets ends the option. With "-pA=1,B=2,C=3" and a user option
// "-PB=5", the match starts at index 6, cut becomes 5 and "-pA=1" is added; C goes too. If the
// user names A, cut is 1 and nothing is added.
void arglist_add_option(ArgList *list, const char *option) {
  if (!option) return;
  DB_ASSERT(option[0] == '-');
  vector *user = drv.user_linker_options;
  if (!strchr(option, '=') || !user || vec_size(user) == 0 || !option[1]) {
    append(list, option, ARG_OPTION);
    return;
  }
  char letter = static_cast<char>(tolower(static_cast<unsigned char>(option[1])));
  size_t cut = std::string::npos;
  // For letters other than p only the first name is compared, so such an option is kept or dropped
  // whole.
  for (size_t start : nameStarts(option, letter == 'p')) {
    std::string name = nameAt(option + start);
    // An empty name would match an empty one in a user option, such as after a trailing comma.
    if (name.empty()) continue;
    for (uint32_t i = 0; i < vec_size(user) && cut == std::string::npos; ++i)
      if (userNames(static_cast<const char *>(vec_elementAt(user, i)), letter, name))
        cut = start == 2 ? 1 : start - 1;  // right after the dash, or at the comma
    if (cut != std::string::npos) break;
  }
  if (cut == std::string::npos) {
    append(list, option, ARG_OPTION);
    return;
  }
  if (cut <= 1) return;  // the dash alone is left
  append(list, cache_stringN(option, cut), ARG_OPTION);
}

// Interning comes first because arglist_add_option stores an uncut option by pointer.
void arglist_add_option_copy(ArgList *list, const char *option) {
  if (option) arglist_add_option(list, cache_string(option));
}

void arglist_add_optionf(ArgList *list, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const char *text = cache_vprintf(format, ap);
  va_end(ap);
  arglist_add_option(list, text);
}

void arglist_add_class_options(mem_space *space, ArgList *list) {
  if (!space) return;
  for (mem_class *c = space->ms_classes; c; c = c->cl_next) {
    const char *text = class_range_spec(c, "-A", c->cl_name);
    // Going through arglist_add_option lets a user's -A option for the same class name replace the
    // generated one.
    if (text && *text) arglist_add_option(list, text);
  }
}

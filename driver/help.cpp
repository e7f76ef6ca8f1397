// --help: the option list, or the help of one option.
#include "driver.h"
#include "mvopt.h"
#include "target.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prints the option table as help, either one option in detail or a sorted list of titles.
// print_help picks a word out of the topic, looks it up and hands a match to printOption; with no
// topic or no match it goes on to the list. Both routes take the option's spelling from
// option_synopsis, which keeps its result in one static string.
bool topicChar(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }

const char *placeholder(const MvOption *r) {
  switch (r->kind) {
    case MVOPT_NUMBER:
      return "number";
    case MVOPT_HEX:
      return "value";
    case MVOPT_RANGES:
      return "lo-hi<,lo-hi,...>";
    case MVOPT_SIGNED_RANGES:
      return "<+|->lo-hi<,...>";
    default:
      return "argument";
  }
}

void printOption(const MvOption *r) {
  printf("%s", option_synopsis(r));
  if (r->help && r->help->title) printf(": %s", r->help->title);
  printf("\n");
  if (r->help && r->help->text) printf("%s\n", r->help->text);
  // The range test leans on the order of the kind constants: kinds outside MVOPT_SET to
  // MVOPT_NAMED have no argument list to print.
  if (r->kind < MVOPT_SET || r->kind > MVOPT_NAMED) return;
  switch (r->kind) {
    case MVOPT_SET:
    case MVOPT_SET_PLAIN:
      printf("This option may have any of the following arguments:\n");
      break;
    case MVOPT_ONEOF:
      printf("This option may have one of the following arguments:\n");
      break;
    default:
      printf("The argument to this option must be one of the following:\n");
      break;
  }
  for (const MvSubOption *s = r->suboptions; s && s->names; ++s) {
    if (!s->description) continue;
    std::string names = s->names;
    if (s->param) names += ":argument";
    printf(" %c  %-20s %s\n", (s->flags & MVOPT_SUB_SELECTED) ? '*' : ' ', names.c_str(),
           s->description);
  }
  // A plain set gets no blank line here, so its default row follows the arguments directly.
  if (r->kind != MVOPT_SET_PLAIN) printf("\n");
  if (r->kind == MVOPT_SET)
    printf("    %-20s %s\n    %-20s %s\n    %-20s %s\n\n", "all", "All of the above", "none",
           "None of the above", "default", "Default values (*)");
  else if (r->kind == MVOPT_ONEOF || r->kind == MVOPT_SET_PLAIN)
    printf("    %-20s %s\n\n", "default", "Default value (*)");
}

}  // namespace

const char *option_synopsis(const MvOption *record) {
  // The caller gets a pointer into this string and the next call overwrites it, so copy the text
  // before asking for another option.
  static std::string text;
  text = mvopt_display_name(record);
  uint64_t f = record->argflags;
  if (!(f & (MVOPT_ARG_REQUIRED | MVOPT_ARG_ALLOWED))) return text.c_str();
  std::string arg = std::string(mvopt_is_long(record) ? "=" : "") + placeholder(record);
  // For a long option shown as "--x" of kind MVOPT_NUMBER, a required argument gives "--x=number"
  // and an optional one "--x<=number>".
  text += (f & MVOPT_ARG_REQUIRED) ? arg : "<" + arg + ">";
  return text.c_str();
}

void print_help(MvOption *table, const char *topic) {
  print_banner(nullptr);
  printf("\n");
  tgt_help_extra(table);
  if (topic) {
    const char *p = topic;
    while (*p && !topicChar(*p)) ++p;
    std::string word;
    // Leading dashes are already skipped, so "--foo1=3" yields "foo1"; a '1' can continue a word
    // but not start one.
    for (const char *q = p; *q && (topicChar(*q) || *q == '1'); ++q) word += *q;
    if (MvOption *r = mvopt_find_by_name(table, word.c_str())) {
      printOption(r);
      fflush(stdout);
      return;
    }
    printf("Bad option: %s\n", p);
  }
  std::vector<const MvOption *> named;
  // An order of 0 ends the table. The filter lets the sort and the loop below use name and title
  // without null checks.
  for (const MvOption *r = table; r->order != 0; ++r)
    if (r->name && r->help && r->help->title) named.push_back(r);
  std::sort(named.begin(), named.end(),
            [](const MvOption *a, const MvOption *b) { return strcmp(a->name, b->name) < 0; });
  printf("\nCompiler Options:\n\n");
  for (const MvOption *r : named) {
    printf(" %-2s  ", (r->argflags & MVOPT_STOP) ? "!" : "");
    printf(" %-30s %s\n", option_synopsis(r), r->help->title);
  }
  printf(
      "\n ! Compilation stops after processing this option\n\nHelp for a specific option can "
      "be obtained by specifying an argument to %s.\n\n",
      "--help");
  fflush(stdout);
}

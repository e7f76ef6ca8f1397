// sections: the table of named sections and their attachment to symbols.
#include "sections.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "hash.h"
#include "lexer.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "symtab.h"

// Keeps one entry per section name and a single pending section that passes from the specifier to
// a declaration. section_specifier reads a name and find_section makes its entry pending;
// section_take then moves it into a slot and clears it, and section_apply attaches an entry to a
// symbol. Because names are unique in the table, comparing entry pointers is enough to tell
// sections apart.
section_entry *section_current = nullptr;

namespace {

hash_table *sections = nullptr;  // name -> entry, 57 buckets
uint32_t section_counter = 0;

}  // namespace

// Looking up a known name also makes it pending. New entries are numbered from 1 in order of first
// use, and a NULL name is treated as the empty one.
section_entry *find_section(const char *name) {
  if (!sections) sections = hash_new(57, hash_string, hash_stringCompare);
  const char *key = cache_string(name ? name : "");
  section_entry *e = static_cast<section_entry *>(hash_lookup(sections, key));
  if (!e) {
    e = static_cast<section_entry *>(mem_calloc(sizeof *e));
    e->se_number = ++section_counter;
    e->se_name = key;
    hash_insert(sections, key, e);
  }
  section_current = e;
  return e;
}

void section_clear(void) { section_current = nullptr; }

section_entry *section_take(section_entry **slot) {
  section_entry *s = section_current;
  if (slot) {
    if (*slot && s && *slot != s)
      alert_msg(msg::section_redefined_from_to, (*slot)->se_name, s->se_name);
    *slot = s;
  }
  section_current = nullptr;
  return s;
}

void section_apply(symbol *sy, section_entry *section) {
  if (!sy) return;
  // Only STATIC and EXTERN symbols keep a section; on others it is cleared, with a message only if
  // one was being applied.
  if (sy->sy_sclass != STATIC && sy->sy_sclass != EXTERN) {
    sy->sy_section = nullptr;
    if (section) alert_msgOnce(msg::the_section_specifier_is_applicable_only);
    return;
  }
  if (sy->sy_section && section && sy->sy_section != section)
    alert_msg(msg::section_redefined_from_to, sy->sy_section->se_name, section->se_name);
  if (section) sy->sy_section = section;
}

bool section_name_valid(const char *name) {
  if (!name || !name[0]) return false;
  // The ctype functions need a value in unsigned char range; a plain char may be negative.
  unsigned char c = static_cast<unsigned char>(name[0]);
  if (c == '_') return true;
  if (!std::isalpha(c)) return false;
  for (const char *p = name + 1; *p; p++) {
    unsigned char d = static_cast<unsigned char>(*p);
    if (!std::isalnum(d) && d != '_') return false;
  }
  return true;
}

void section_specifier(void) {
  // Drops any earlier pending section first, so a specifier without a readable name leaves none
  // behind.
  section_clear();
  const char *name = lex_paren_string();
  if (!name) return;
  if (!section_name_valid(name)) alert_msg(msg::is_not_a_valid_section_name, name);
  // An invalid name is reported but still becomes the pending section.
  find_section(name);
  int t = next_token();
  if (t != OP_RPAREN) {
    alert_msg(msg::expected_194);
    // The unexpected token goes back so that parsing resumes with it.
    lex_push_back(t);
  }
}

// Frees the entries, so section pointers held in symbols or slots must not be used afterwards. The
// next find_section builds a new table and numbers from 1 again.
void section_reset(void) {
  if (sections) {
    hash_foreach(sections, nullptr, [](void *, void *, void *entry) {
      free(entry);
      return 0;
    });
    hash_destroy(sections);
  }
  sections = nullptr;
  section_counter = 0;
  section_current = nullptr;
}

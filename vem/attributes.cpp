// attributes: definitions, uses, interrupt specifiers and form records.
#include "attributes.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "hash.h"
#include "intspec.h"
#include "lexer.h"
#include "msgids.h"
#include "osdep.h"
#include "qualifiers.h"
#include "stringcache.h"
#include "symtab.h"
#include "types.h"
#include "vector.h"

// Turns attribute option strings into definitions, and attribute syntax from the token stream into
// uses that symbols carry. attr_define fills a table which attr_parseUse consults to decide how
// the arguments of a use are read; the finished use waits in attr_current. attr_takeList then
// hands the pending uses to a declaration's list, or frees them, and adds up their qualifier bits.
// Interrupt uses also feed their tokens to a specifier and are merged when one list holds several.
// attr_writeForm prints a definition's parameter layout once, and attr_reset drops the definitions
// and the pending uses.
bool attr_mode = false;
// Uses parsed but not yet claimed. The list owns them until attr_takeList moves them out or
// attr_resetList frees them; it stays null until first needed.
vector *attr_current = nullptr;

namespace {

using attr_val = struct attr_value;

// Every definition under its name and under "__name__" (101 buckets).
hash_table *definitions = nullptr;
// Number of the last use parsed. attr_parseUse raises it before taking it, and copy_use keeps the
// number of its source, so copies share a serial.
uint32_t serial_counter = 0;

const char kInterrupt[] = "__interrupt";

// Made on first use, which is why attr_lookupDef tests the pointer itself: a lookup before any
// definition then answers null without building the table.
hash_table *definition_table(void) {
  if (!definitions) definitions = hash_new(101, hash_string, hash_stringCompare);
  return definitions;
}

// The kind of a parameter letter; 6 for ".", 7 for "p", 0 for none.
uint32_t kind_of_letter(char c) {
  // The ATTR_ kinds must stay nonzero and below 6, because attr_define rejects a parameter's kind
  // letter by testing for 0 and for 6 and above.
  switch (c) {
    case 'i':
      return ATTR_INT;
    case 's':
      return ATTR_STRING;
    case 'd':
      return ATTR_IDENT;
    case 'v':
      return ATTR_VOID;
    case 'k':
      return ATTR_TOKEN;
    case '.':
      return 6;
    case 'p':
      return 7;
    default:
      return 0;
  }
}

const char *letter_text(char c) {
  char s[2] = {c, 0};
  return cache_string(s);
}

attr_param *new_param(char letter, bool list) {
  attr_param *p = static_cast<attr_param *>(mem_calloc(sizeof *p));
  p->ap_letter = letter_text(letter);
  p->ap_kind = kind_of_letter(letter);
  p->ap_list = list ? 1 : 0;
  return p;
}

// The comparison is with the stored name. "__interrupt" begins with an underscore, so
// attr_parseUse keeps it as it is instead of wrapping it into the "__name__" form.
bool is_interrupt(const attr_use *u) { return u && std::strcmp(u->au_name, kInterrupt) == 0; }

attr_val *new_value(const attr_param *p) {
  attr_val *v = static_cast<attr_val *>(mem_calloc(sizeof *v));
  v->av_letter = p->ap_letter;
  v->av_kind = p->ap_kind;
  v->av_list = p->ap_list;
  return v;
}

// Appends by walking to the end of the chain, so the nodes keep source order. Merging interrupts
// depends on that order when it feeds the tokens again.
void add_node(attr_val *v, int64_t value) {
  attr_node *n = static_cast<attr_node *>(mem_calloc(sizeof *n));
  n->an_value = value;
  attr_node **pp = &v->av_first;
  while (*pp) pp = &(*pp)->an_next;
  *pp = n;
}

// Only the pointer is kept, widened to the integer a node holds. free_value does not free the text
// and copy_value shares it, so the text must outlive the value and its copies.
void add_text(attr_val *v, const char *text) {
  add_node(v, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
}

void free_value(attr_val *v) {
  if (!v) return;
  attr_node *n = v->av_first;
  while (n) {
    attr_node *next = n->an_next;
    free(n);
    n = next;
  }
  free(v);
}

// A deep copy of the node chain, so original and copy can be freed independently; text nodes still
// point to the same characters.
attr_val *copy_value(const attr_val *v) {
  attr_val *c = static_cast<attr_val *>(mem_calloc(sizeof *c));
  c->av_letter = v->av_letter;
  c->av_kind = v->av_kind;
  c->av_list = v->av_list;
  for (const attr_node *n = v->av_first; n; n = n->an_next) add_node(c, n->an_value);
  return c;
}

int free_named_value(void *, void *, void *value) {
  free_value(static_cast<attr_val *>(value));
  return 0;
}

// Interrupt specifiers: the copies of a use share its specifier, so every
// specifier stays for the rest of the run, kept here.
vector *specifiers = nullptr;

// Registers the specifier in the run-long list before handing it out. This lets free_use and
// merge_interrupts drop their pointers to it without asking who else holds one.
isp *new_specifier(void) {
  if (!specifiers) specifiers = vec_new();
  isp *s = isp_new();
  vec_add(specifiers, s);
  return s;
}

// The interrupt specifier is not freed here: copies of a use share it.
void free_use(attr_use *u) {
  if (!u) return;
  if (u->au_values) {
    for (uint32_t i = 0; i < vec_size(u->au_values); i++)
      free_value(static_cast<attr_val *>(vec_elementAt(u->au_values, i)));
    vec_destroy(u->au_values);
  }
  if (u->au_named) {
    hash_foreach(u->au_named, nullptr, free_named_value);
    hash_destroy(u->au_named);
  }
  free(u);
}

struct copy_arg {
  hash_table *dest;
};

int copy_named_value(void *arg, void *key, void *value) {
  hash_insert(static_cast<copy_arg *>(arg)->dest, key, copy_value(static_cast<attr_val *>(value)));
  return 0;
}

// Values are copied deeply, while name, serial and specifier are shared with the source. The copy
// gets both containers even when the source lacks one, so code that appends to a copy needs no
// null test.
attr_use *copy_use(const attr_use *u) {
  attr_use *c = static_cast<attr_use *>(mem_calloc(sizeof *c));
  c->au_name = u->au_name;
  c->au_qualifiers = u->au_qualifiers;
  c->au_serial = u->au_serial;
  c->au_isp = u->au_isp;
  c->au_values = vec_new();
  for (uint32_t i = 0; u->au_values && i < vec_size(u->au_values); i++)
    vec_add(c->au_values, copy_value(static_cast<attr_val *>(vec_elementAt(u->au_values, i))));
  c->au_named = hash_new(5, hash_string, hash_stringCompare);
  if (u->au_named) {
    copy_arg arg{c->au_named};
    hash_foreach(u->au_named, &arg, copy_named_value);
  }
  return c;
}

// Skips the arguments of an attribute that is not declared, up to the ")"
// that closes the enclosing list, which stays for the lexer.
void skip_unknown_arguments(void) {
  // Counts the parentheses opened since the start. For "(1, (2)) )" the depth goes 1, 2, 1, 0, and
  // the last ")" arrives at depth 0, so it is pushed back for whoever reads the enclosing list.
  int depth = 0;
  for (;;) {
    int t = next_token();
    if (t == TK_EOF) alert_fatal(msg::unexpected_end_of_file);
    if (t == OP_LPAREN) {
      depth++;
    } else if (t == OP_RPAREN) {
      if (depth == 0) {
        lex_push_back(t);
        return;
      }
      depth--;
    }
  }
}

// The text a "k" value keeps for a token.
const char *token_value_text(int t) {
  if (t == TK_STRING) {
    const char *text = cache_stringN(lex_str ? lex_str : "", lex_strlen);
    return text;
  }
  return token_text(t);
}

// Feeds one token of an __interrupt argument list to the specifier and
// stores what the value keeps.
void interrupt_token(attr_use *u, attr_val *v, const char *text) {
  // The specifier judges the token first, and its answer decides what the value keeps. An
  // interrupt source known by name is stored as its decimal number in text form, so a later merge
  // feeds the number; the two "empty" answers keep the token as written, and other answers store
  // nothing.
  int r = isp_addToken(u->au_isp, text);
  if (r == ISP_UPDATE_NOT_ISP)
    alert_fatal(msg::invalid_argument_to_attribute_specifier, kInterrupt);
  if (r == ISP_UPDATE_OK) {
    if (isp_hasINTSRC(text))
      add_text(v, cache_printf("%u", static_cast<unsigned>(isp_getINTSRC(text))));
    else
      add_text(v, text);
  } else if (r == ISP_UPDATE_EMPTY_IRQ || r == ISP_UPDATE_EMPTY_BASE) {
    add_text(v, text);
  }
}

// One value token of a kind other than "k".
void take_value(attr_use *u, const attr_param *p, attr_val *v, int t) {
  // A token of the wrong type ends the run through alert_fatal. The "v" kind has no case of its
  // own, so giving it a value lands in the default and is fatal too.
  switch (p->ap_kind) {
    case ATTR_INT:
      if (t != TK_ICONST) alert_fatal(msg::invalid_argument_to_attribute_specifier, u->au_name);
      add_node(v, lex_ival);
      return;
    case ATTR_STRING:
      if (t != TK_STRING) {
        alert_fatal(msg::invalid_argument_to_attribute_specifier, u->au_name);
      }
      add_text(v, cache_stringN(lex_str ? lex_str : "", lex_strlen));
      return;
    case ATTR_IDENT:
      if (t != TK_IDENT) alert_fatal(msg::invalid_argument_to_attribute_specifier, u->au_name);
      add_text(v, lex_name);
      return;
    case ATTR_TOKEN:
      if (u->au_isp) {
        // Commas only separate interrupt tokens, so the specifier must not see them. For other
        // attributes a comma can be a token value when the parameter is a single "k".
        if (t != OP_ARGLINK) interrupt_token(u, v, token_value_text(t));
      } else {
        add_text(v, token_value_text(t));
      }
      return;
    default:
      alert_fatal(msg::invalid_type_for_attibute_specifier, p->ap_letter, u->au_name);
  }
}

// PV_MORE means a "," was consumed and another parameter should follow, PV_END that the closing
// ")" was consumed, and PV_FAIL that no "(" was found and the token was pushed back.
enum parse_result { PV_MORE, PV_END, PV_FAIL };

// The values of one parameter.  Before the first one "(" must come; the
// token that ends the values ("," or ")") is consumed.
parse_result attr_parseValue(attr_use *u, uint32_t index, const attr_param *p, attr_val **out) {
  *out = nullptr;
  if (index == 0) {
    int t = next_token();
    if (t != OP_LPAREN) {
      alert_msg(msg::expected_317);
      lex_push_back(t);
      return PV_FAIL;
    }
  }
  // The value is handed out before any token is read, so the caller receives and must free it even
  // when the list turns out empty. After PV_FAIL the output is still null.
  attr_val *v = new_value(p);
  *out = v;
  // A list may be empty: "()" ends the arguments at once, and a leading "," leaves this list empty
  // and moves on to the next parameter. Other tokens go back for the loops below.
  if (p->ap_list) {
    int t = next_token();
    if (t == OP_RPAREN) return PV_END;
    if (t == OP_ARGLINK) return PV_MORE;
    lex_push_back(t);
  }
  // Token lists need their own loop because parentheses inside them are data. With
  // "irq(8,9),base(0))" the tokens irq ( 8 9 ) base ( 0 ) are passed on as nine values, and the
  // final ")" at depth 0 ends the parameter.
  if (p->ap_kind == ATTR_TOKEN && p->ap_list) {
    // A list of tokens; parenthesised groups are values themselves, the ")"
    // at depth 0 ends the parameter, commas only separate.
    int depth = 0;
    for (;;) {
      int t = next_token();
      if (t == TK_EOF) alert_fatal(msg::unexpected_end_of_file);
      if (t == OP_ARGLINK) continue;
      if (t == OP_RPAREN) {
        if (depth == 0) return PV_END;
        depth--;
      } else if (t == OP_LPAREN) {
        depth++;
      }
      // Nested parentheses reach this call as well as ordinary tokens, so the grouping survives in
      // the stored sequence and a specifier can be fed the same tokens again.
      take_value(u, p, v, t);
    }
  }
  for (;;) {
    int t = next_token();
    if (t == TK_EOF) alert_fatal(msg::unexpected_end_of_file);
    if (t == OP_RPAREN) {
      // Only a list may close here: "()" is fatal for a single value, while "(1,)" is accepted for
      // a list because the loop returns to this test after the comma.
      if (!p->ap_list) alert_fatal(msg::missing_argument_to_attribute_specifier, u->au_name);
      return PV_END;
    }
    take_value(u, p, v, t);
    t = next_token();
    if (t == OP_ARGLINK) {
      // In a list the comma leads to another value of the same parameter, so the list runs on to
      // the ")". A single value gives the comma up to the next parameter.
      if (p->ap_list) continue;
      return PV_MORE;
    }
    if (t == OP_RPAREN) return PV_END;
    alert_fatal(msg::invalid_argument_to_attribute_specifier, u->au_name);
  }
}

void parse_named(attr_use *u, const attr_def *d) {
  int t = next_token();
  if (t != OP_LPAREN) {
    // A ")" here means the attribute was written without arguments, which is accepted silently.
    // Other tokens draw a message; in both cases the token goes back to the lexer.
    if (t != OP_RPAREN) alert_msg(msg::expected_317);
    lex_push_back(t);
    return;
  }
  for (;;) {
    t = next_token();
    if (t == OP_RPAREN) return;
    if (t == OP_ARGLINK) continue;
    if (t == TK_EOF) alert_fatal(msg::unexpected_end_of_file);
    const attr_param *p = t == TK_IDENT
                              ? static_cast<const attr_param *>(hash_lookup(d->ad_named, lex_name))
                              : nullptr;
    if (!p) alert_fatal(msg::invalid_argument_to_attribute_specifier, u->au_name);
    // The name is saved now because reading the value may meet further identifiers, which would
    // change lex_name before the insertion below.
    const char *name = lex_name;
    attr_val *v = nullptr;
    // Index 0 makes the value parser demand a "(" of its own, since a named parameter is written
    // as its name followed by a parenthesised value.
    parse_result r = attr_parseValue(u, 0, p, &v);
    if (v) {
      // When a name is given twice, the later value wins. The old one is removed and freed first,
      // so that replacing the entry does not lose it.
      attr_val *old = static_cast<attr_val *>(hash_remove(u->au_named, name));
      free_value(old);
      hash_insert(u->au_named, name, v);
    }
    if (r == PV_FAIL) return;
  }
}

// Reads the parameters in order and keeps the values only if the ")" comes with the last one. With
// parameters "i,i", "(1)" ends at index 0, so complete stays false and the value 1 is dropped,
// whereas "(1,2)" keeps both.
void parse_positional(attr_use *u, const attr_def *d) {
  uint32_t n = vec_size(d->ad_params);
  bool complete = false;
  for (uint32_t i = 0; i < n; i++) {
    const attr_param *p = static_cast<const attr_param *>(vec_elementAt(d->ad_params, i));
    attr_val *v = nullptr;
    parse_result r = attr_parseValue(u, i, p, &v);
    if (v) vec_add(u->au_values, v);
    if (r == PV_FAIL) break;
    if (r == PV_END) {
      complete = i + 1 == n;
      break;
    }
    if (i + 1 == n)
      alert_fatal(msg::invalid_argument_to_attribute_specifier,
                  u->au_name);  // more arguments than parameters
  }
  if (!complete) {
    // A parameter without a value leaves the use without positional values.
    for (uint32_t i = 0; i < vec_size(u->au_values); i++)
      free_value(static_cast<attr_val *>(vec_elementAt(u->au_values, i)));
    vec_removeAll(u->au_values);
  }
}

// Two or more __interrupt uses in one list become one: the first gets a new
// specifier fed with the tokens of all of them, the others leave the list.
void merge_interrupts(vector *list) {
  if (!list) return;
  // The uses are gathered before anything is removed, because taking elements out of the list
  // shifts the indexes behind them.
  std::vector<attr_use *> uses;
  for (uint32_t i = 0; i < vec_size(list); i++) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(list, i));
    if (is_interrupt(u)) uses.push_back(u);
  }
  if (uses.size() < 2) return;
  attr_use *first = uses[0];
  // A fresh specifier is needed since those of parsed uses were already finished, and copies
  // elsewhere may still point to them.
  isp *merged = new_specifier();
  // This pass must come before the tokens are appended to the first use below; otherwise the first
  // use would feed the tokens of the others a second time.
  for (attr_use *u : uses) {
    for (uint32_t i = 0; u->au_values && i < vec_size(u->au_values); i++) {
      const attr_val *v = static_cast<const attr_val *>(vec_elementAt(u->au_values, i));
      for (const attr_node *n = v->av_first; n; n = n->an_next) isp_addToken(merged, attr_text(n));
    }
  }
  // The first use keeps the tokens of all, so that a later merge sees them.
  attr_val *keep = nullptr;
  if (vec_size(first->au_values) > 0) {
    keep = static_cast<attr_val *>(vec_elementAt(first->au_values, 0));
  } else {
    // The first use may have no values, for instance when it was written without arguments. It
    // then gets an empty token list, shaped like one from new_value, to hold the tokens of the
    // others.
    keep = static_cast<attr_val *>(mem_calloc(sizeof *keep));
    keep->av_letter = letter_text('k');
    keep->av_kind = ATTR_TOKEN;
    keep->av_list = 1;
    vec_add(first->au_values, keep);
  }
  for (size_t k = 1; k < uses.size(); k++) {
    attr_use *u = uses[k];
    for (uint32_t i = 0; u->au_values && i < vec_size(u->au_values); i++) {
      const attr_val *v = static_cast<const attr_val *>(vec_elementAt(u->au_values, i));
      for (const attr_node *n = v->av_first; n; n = n->an_next) add_node(keep, n->an_value);
    }
    // The nodes were copied into the first use just above, so the emptied-out use can leave the
    // list and be freed.
    vec_remove(list, u);
    free_use(u);
  }
  isp_finish(merged);
  first->au_isp = merged;
}

void remove_interrupts(vector *list, int number, bool once) {
  if (!list) return;
  // The index moves on only past uses that stay. After a removal the next element has slid into
  // the same position.
  for (uint32_t i = 0; i < vec_size(list);) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(list, i));
    if (!is_interrupt(u)) {
      i++;
      continue;
    }
    if (once)
      alert_msgOnce(number, kInterrupt);
    else
      alert_msg(number, kInterrupt);
    vec_removeAt(list, i);
    free_use(u);
  }
}

// Splits at commas and drops empty words, so "foo,,i" gives "foo" and "i". Blanks are not trimmed.
std::vector<std::string> split_words(const char *spec) {
  std::vector<std::string> words;
  std::string w;
  for (const char *p = spec;; p++) {
    if (*p == ',' || *p == '\0') {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  return words;
}

}  // namespace

// ---------------------------------------------------------------------------
// Definitions

void attr_define(const char *spec) {
  if (!spec) spec = "";
  std::vector<std::string> words = split_words(spec);
  if (words.empty()) alert_fatal(msg::bad_attribute_t_option, spec);
  const char *name = cache_string(words[0].c_str());
  const char *wrapped = cache_printf("__%s__", name);
  hash_table *table = definition_table();
  if (hash_lookup(table, name)) alert_fatal(msg::attribute_specifier_already_exists, name);

  vector *params = nullptr;
  hash_table *named = nullptr;
  uint64_t qualifiers = 0;
  for (size_t i = 1; i < words.size(); i++) {
    const std::string &w = words[i];
    // "Q" plus a name ties the attribute to a qualifier, tried as given and then with "__" in
    // front. A mask of 0 counts as not found, so qualifiers need nonzero bits.
    if (w[0] == 'Q') {
      const char *qname = w.c_str() + 1;
      qualifiers = qualifier_lookup(qname);
      if (!qualifiers) qualifiers = qualifier_lookup(cache_printf("__%s", qname));
      if (!qualifiers) {
        alert_msg(msg::unknown_qualifier_given_to_t, qname);
        return;  // the definition is abandoned
      }
      continue;
    }
    bool list = false;
    size_t k = 0;
    if (w[k] == '.') {
      list = true;
      k++;
    }
    char letter = k < w.size() ? w[k] : '\0';
    uint32_t kind = kind_of_letter(letter);
    if (kind == 0 || kind == 6) alert_fatal(msg::bad_attribute_t_option, spec);
    // Named and positional parameters cannot be mixed: a "p" after a positional parameter is fatal
    // here, and a positional one after a "p" is fatal further down. Parsing a use can therefore
    // choose one way by looking at ad_named alone.
    if (kind == 7) {
      // A named parameter: "p", its name, then its kind letter (or "."
      // and the letter).
      if (list || params) alert_fatal(msg::bad_attribute_t_option, spec);
      if (i + 1 >= words.size()) alert_fatal(msg::bad_attribute_t_option, spec);
      const char *pname = cache_string(words[i + 1].c_str());
      size_t j = i + 2;
      bool plist = false;
      // For a named parameter the list mark is a word of its own, as in "p,size,.,i", whereas a
      // positional one carries it in the same word, as in ".i".
      if (j < words.size() && words[j] == ".") {
        plist = true;
        j++;
      }
      if (j >= words.size()) alert_fatal(msg::bad_attribute_t_option, spec);
      char pl = words[j][0];
      uint32_t pk = kind_of_letter(pl);
      if (pk == 0 || pk >= 6) alert_fatal(msg::bad_attribute_t_option, spec);
      if (!named) named = hash_new(5, hash_string, hash_stringCompare);
      attr_param *p = new_param(pl, plist);
      hash_insert(named, pname, p);
      hash_insert(named, cache_printf("__%s__", pname), p);
      // Continues from the kind letter just read; the loop's own step then moves past it.
      i = j;
      continue;
    }
    if (named) alert_fatal(msg::bad_attribute_t_option, spec);
    if (!params) params = vec_new();
    vec_add(params, new_param(letter, list));
  }

  attr_def *plain = static_cast<attr_def *>(mem_calloc(sizeof *plain));
  plain->ad_name = name;
  plain->ad_params = params;
  plain->ad_qualifiers = qualifiers;
  plain->ad_named = named;
  // The wrapped form is a second record that shares the parameter containers with the plain one.
  // Freeing definitions one by one would thus free those containers twice, which is why attr_reset
  // gathers them first.
  attr_def *outer = static_cast<attr_def *>(mem_calloc(sizeof *outer));
  *outer = *plain;
  outer->ad_name = wrapped;
  hash_insert(table, name, plain);
  // An existing entry under the wrapped name is kept.
  if (!hash_lookup(table, wrapped)) hash_insert(table, wrapped, outer);
}

attr_def *attr_lookupDef(const char *name) {
  if (!definitions || !name) return nullptr;
  return static_cast<attr_def *>(hash_lookup(definitions, name));
}

// ---------------------------------------------------------------------------
// Uses

int attr_parseUse(const char *name) {
  attr_def *d = attr_lookupDef(name);
  bool saved_mode = attr_mode;
  // Arguments are read with the mode off. Both ways out put the caller's setting back.
  attr_mode = false;
  if (!d) {
    alert_msg(msg::attribute_is_not_understood_by_the, name);
    skip_unknown_arguments();
    attr_mode = saved_mode;
    return 1;
  }
  if (!attr_current) attr_current = vec_new();
  attr_use *u = static_cast<attr_use *>(mem_calloc(sizeof *u));
  // Both spellings end up with the same stored name, so "foo" and "__foo__" give "__foo__". Names
  // that already begin with an underscore stay unchanged.
  u->au_name = d->ad_name[0] == '_' ? d->ad_name : cache_printf("__%s__", d->ad_name);
  u->au_values = vec_new();
  u->au_qualifiers = d->ad_qualifiers;
  // Serial 0 is reserved: "~T0" in a declaration record means "no
  // attribute", so the first use of a run is number 1.
  u->au_serial = ++serial_counter;
  u->au_named = hash_new(5, hash_string, hash_stringCompare);
  if (is_interrupt(u)) {
    u->au_isp = new_specifier();
    isp_dump(u->au_isp, __FILE__, __LINE__);
  }
  vec_add(attr_current, u);
  if ((d->ad_params && vec_size(d->ad_params) > 0) ||
      (d->ad_named && hash_count(d->ad_named) > 0)) {
    if (d->ad_named)
      parse_named(u, d);
    else
      parse_positional(u, d);
  }
  // Finishing waits until all arguments have been fed, and also happens for an interrupt use that
  // had none.
  if (u->au_isp) isp_finish(u->au_isp);
  attr_mode = saved_mode;
  return 1;
}

void attr_resetList(void) {
  if (!attr_current) {
    attr_current = vec_new();
    return;
  }
  for (uint32_t i = 0; i < vec_size(attr_current); i++)
    free_use(static_cast<attr_use *>(vec_elementAt(attr_current, i)));
  vec_removeAll(attr_current);
}

// Moves ownership: with a destination the uses now belong to it, without one they are freed and
// only their qualifier bits survive. The bits are added to what the caller's mask already holds.
void attr_takeList(vector *dest, uint64_t *qualifiers) {
  if (!attr_current) attr_current = vec_new();
  for (uint32_t i = 0; i < vec_size(attr_current); i++) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(attr_current, i));
    if (qualifiers) *qualifiers |= u->au_qualifiers;
    if (dest)
      vec_add(dest, u);
    else
      free_use(u);
  }
  // Empties the pending list without freeing the uses, which have been moved or freed above.
  vec_removeAll(attr_current);
  // Works on the whole destination, so a new interrupt use also joins one the list held before.
  if (dest) merge_interrupts(dest);
}

void attr_copyList(vector *dest, vector *src) {
  if (!dest || !src) return;
  for (uint32_t i = 0; i < vec_size(src); i++)
    vec_add(dest, copy_use(static_cast<const attr_use *>(vec_elementAt(src, i))));
}

void attr_freeList(vector *list) {
  if (!list) return;
  for (uint32_t i = 0; i < vec_size(list); i++)
    free_use(static_cast<attr_use *>(vec_elementAt(list, i)));
  vec_destroy(list);
}

// The name must be in stored form: a use of "foo" is found as "__foo__". With several matches the
// first in the list is returned, and it stays owned by the symbol.
attr_use *attr_find(const symbol *sy, const char *name) {
  if (!sy || !sy->sy_attrs || !name) return nullptr;
  for (uint32_t i = 0; i < vec_size(sy->sy_attrs); i++) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(sy->sy_attrs, i));
    if (u->au_name == name || std::strcmp(u->au_name, name) == 0) return u;
  }
  return nullptr;
}

bool attr_has(const symbol *sy, const char *name) { return attr_find(sy, name) != nullptr; }

struct attr_value *attr_value(const attr_use *use, uint32_t k) {
  if (!use || !use->au_values || k >= vec_size(use->au_values)) return nullptr;
  return static_cast<struct attr_value *>(vec_elementAt(use->au_values, k));
}

// The use is freed only if it was really in this symbol's list, so the pointer is dead for the
// caller after a successful removal.
void attr_remove(symbol *sy, attr_use *use) {
  if (sy && sy->sy_attrs && vec_remove(sy->sy_attrs, use)) free_use(use);
}

void attr_checkInterrupts(symbol *sy) {
  if (!sy || !sy->sy_attrs) return;
  if (!is_function(&sy->sy_type)) {
    for (uint32_t i = 0; i < vec_size(sy->sy_attrs);) {
      attr_use *u = static_cast<attr_use *>(vec_elementAt(sy->sy_attrs, i));
      if (!is_interrupt(u)) {
        i++;
        continue;
      }
      alert_msgOnce(msg::attribute_specifier_is_only_applicable_to, kInterrupt);
      vec_removeAt(sy->sy_attrs, i);
      free_use(u);
    }
    return;
  }
  // attr_copyList appends without merging, so a function's list can hold several interrupt uses by
  // the time it gets here.
  merge_interrupts(sy->sy_attrs);
}

void attr_ignoreList(vector *list) {
  if (!list) return;
  for (uint32_t i = 0; i < vec_size(list); i++) {
    attr_use *u = static_cast<attr_use *>(vec_elementAt(list, i));
    if (is_interrupt(u)) {
      alert_msg(msg::attribute_specifier_is_only_applicable_to, kInterrupt);
      // Reporting stops at the first interrupt use, but the loop below still frees all uses,
      // including those not mentioned.
      break;
    }
    alert_msg(msg::attribute_specifier_ignored, u->au_name);
  }
  for (uint32_t i = 0; i < vec_size(list); i++)
    free_use(static_cast<attr_use *>(vec_elementAt(list, i)));
  vec_removeAll(list);
}

void attr_dropInterrupts(vector *list) {
  remove_interrupts(list, msg::attribute_specifier_ignored, true);
}

bool attr_hasValues(const attr_use *use) {
  if (!use) return false;
  if (use->au_values && vec_size(use->au_values) > 0) return true;
  return use->au_named && hash_count(use->au_named) > 0;
}

bool attr_isQualifier(const attr_use *use) { return use && use->au_qualifiers != 0; }

void attr_writeForm(const attr_use *use, FILE *stream) {
  if (!use || !stream) return;
  // A use that only stands for a qualifier and has no values gets no form record.
  if (attr_isQualifier(use) && !attr_hasValues(use)) return;
  attr_def *d = attr_lookupDef(use->au_name);
  // The flag sits in the record found under the stored name, so both spellings of an attribute
  // share it and the form appears once. For "foo,i,.s" the line is "[t ~ __foo__ i . s ]".
  if (!d || d->ad_form_written) return;
  std::fprintf(stream, "[t ~ %s", d->ad_name);
  for (uint32_t i = 0; d->ad_params && i < vec_size(d->ad_params); i++) {
    const attr_param *p = static_cast<const attr_param *>(vec_elementAt(d->ad_params, i));
    if (p->ap_list) std::fputs(" .", stream);
    std::fprintf(stream, " %s", p->ap_letter);
  }
  if (d->ad_named) {
    vector *keys = hash_keys(d->ad_named);
    for (uint32_t i = 0; i < vec_size(keys); i++) {
      const char *key = static_cast<const char *>(vec_elementAt(keys, i));
      // Parameter names were entered plain and wrapped; skipping keys without a leading underscore
      // prints "size" only as "__size__".
      if (key[0] != '_') continue;
      const attr_param *p = static_cast<const attr_param *>(hash_lookup(d->ad_named, key));
      std::fprintf(stream, " p %s", key);
      if (p->ap_list) std::fputs(" .", stream);
      std::fprintf(stream, " %s", p->ap_letter);
    }
    vec_destroy(keys);
  }
  std::fputs(" ]\n", stream);
  d->ad_form_written = 1;
}

namespace {

// What the definitions table holds, each record once: a definition and its
// "__name__" form share their parameters.
struct definition_parts {
  std::set<void *> records;  // definitions and parameters
  std::set<vector *> lists;
  std::set<hash_table *> tables;
};

int collect_parameter(void *arg, void *, void *value) {
  static_cast<definition_parts *>(arg)->records.insert(value);
  return 0;
}

int collect_definition(void *arg, void *, void *value) {
  definition_parts *parts = static_cast<definition_parts *>(arg);
  attr_def *d = static_cast<attr_def *>(value);
  parts->records.insert(d);
  // The insertion succeeds only the first time a container is seen, so the second definition
  // sharing it does not walk it again.
  if (d->ad_params && parts->lists.insert(d->ad_params).second)
    for (uint32_t i = 0; i < vec_size(d->ad_params); i++)
      parts->records.insert(vec_elementAt(d->ad_params, i));
  if (d->ad_named && parts->tables.insert(d->ad_named).second)
    hash_foreach(d->ad_named, parts, collect_parameter);
  return 0;
}

}  // namespace

// Collects first and frees afterwards, because the table must stay intact while it is being
// walked. The sets reduce shared parameters and containers to one entry, so each is freed once.
// Interrupt specifiers are left alone, and serials start again at 1.
void attr_reset(void) {
  if (definitions) {
    definition_parts parts;
    hash_foreach(definitions, &parts, collect_definition);
    for (void *r : parts.records) free(r);
    for (vector *v : parts.lists) vec_destroy(v);
    for (hash_table *h : parts.tables) hash_destroy(h);
    hash_destroy(definitions);
  }
  definitions = nullptr;
  serial_counter = 0;
  attr_mode = false;
  attr_resetList();
}

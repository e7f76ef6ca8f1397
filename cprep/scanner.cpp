// scanner: the input stack and read_unit, with the small scanning operations
// the directives, the macro code, the #if evaluator and the line loop share.
#include "scanner.h"

#include "cstd.h"
#include "directive.h"
#include "hash.h"
#include "macro.h"
#include "msgids.h"
#include "options.h"
#include "osdep.h"
#include "output.h"
#include "report.h"
#include "stringcache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

ScannerState scan;

namespace {

// Classes of the 256 byte values (see char_class).
const unsigned char kClassTable[256] = {
    // NUL, control characters; tab is a blank, 0x1D a letter, 0x1F a blank
    CL_END, 0, 0, 0, 0, 0, 0, 0, 0, CL_BLANK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, CL_LETTER, 0, CL_BLANK,
    // space ! " # $ % & ' ( ) * + , - . /
    CL_BLANK, CL_NOT, CL_QUOTE, 0, CL_LETTER, 7, 10, CL_QUOTE, CL_OPEN, CL_CLOSE, 5, 3, 0, 4,
    CL_DOT, 6,
    // 0..9 : ; < = > ?
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 22, 0, 15, 13, 18, 21,
    // @ A..O
    0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // P..Z [ \ ] ^ _
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, CL_BACKSLASH, 0, 12, 2,
    // ` a..o
    0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // p..z { | } ~ DEL
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 11, 0, CL_NOT, 0,
    // 128..255: other
};

// Expansions that ended during the current read_unit call.
int ended_in_call = 0;

void subtract_depth(int32_t n) {
  if (n <= 0) return;
  macros.depth = macros.depth > static_cast<uint32_t>(n) ? macros.depth - n : 0;
}

// Records of ended inputs, kept with their buffers for the next push: an
// expansion costs no allocation once the pool holds a record of its size.
void destroy_input(input_record *ip) {
  free(ip->buffer);
  free(ip->name);
  free(ip->line_name);
  free(ip);
}

struct spare_pool : std::vector<input_record *> {
  ~spare_pool() {
    for (input_record *ip : *this) destroy_input(ip);
  }
};
spare_pool spare_inputs;
const size_t kSpareInputs = 256;
const uint32_t kSpareBufferUnits = 4096;

void free_input(input_record *ip) {
  free(ip->line_name);
  ip->line_name = nullptr;
  if (spare_inputs.size() < kSpareInputs && ip->bufsize <= kSpareBufferUnits)
    spare_inputs.push_back(ip);
  else
    destroy_input(ip);
}

void free_args(input_record *ip) {
  if (!ip->args) return;
  int n = ip->macro ? ip->macro->nparams : 0;
  for (int k = 0; k < n; ++k) free(ip->args[k]);
  free(ip->args);
  ip->args = nullptr;
}

// Ends the current input and makes its parent current.
void end_input(void) {
  input_record *ip = scan.cur_input;
  if (ip->kind == INPUT_FILE) {
    if (ip->stream) fclose(ip->stream);
    ip->stream = nullptr;
    scan.resync_needed = 1;
    ++scan.file_end_count;
    --scan.file_depth;
  } else if (ip->kind == INPUT_EXPANSION) {
    if (--ip->macro->in_use < 0)
      cp_msg(msg::invalid_disable_in_preprocessor_macro, units_text(ip->macro->name));
    free_args(ip);
    macro_release(ip->macro);
    ip->macro = nullptr;
  }
  subtract_depth(ip->depth_adjust);
  ip->depth_adjust = 0;
  scan.cur_input = ip->parent;
  if (scan.cur_input) scan.line_number = scan.cur_input->saved_line;
  if (ip != scan.main_input) free_input(ip);
}

unit trigraph_of(unit c) {
  switch (c) {
    case '=':
      return '#';
    case '(':
      return '[';
    case '/':
      return '\\';
    case ')':
      return ']';
    case '\'':
      return '^';
    case '<':
      return '{';
    case '!':
      return '|';
    case '>':
      return '}';
    case '-':
      return '~';
    default:
      return 0;
  }
}

// The next unit of the input stack, before comments and splices are
// handled.  A parameter marker read from an expansion pushes its argument
// unless `substitute` is false.  0 only when no input is left.
unit fetch(bool substitute) {
  for (;;) {
    input_record *ip = scan.cur_input;
    if (!ip) return 0;
    unit c;
    if (ip->kind == INPUT_FILE) {
      c = *ip->fpos & 0xFF;
      if (c == 0 && *ip->fpos == UNIT_NUL_BYTE) {
        // A NUL byte in a line reads as a blank.
        ip->fpos++;
        cp_msg_once(msg::null_character_in_input_read_as);
        c = ' ';
      } else if (c == 0) {
        if (ip->stream && read_source_line(ip)) {
          ip->forced = false;
          scan.line_echoed = false;
          continue;
        }
        end_input();
        continue;
      } else {
        ip->fpos++;
      }
      if (!ip->forced && c != ' ') {
        if (c == '?' && (ip->fpos[0] & 0xFF) == '?') {
          unit third = ip->fpos[1] & 0xFF;
          unit t = trigraph_of(third);
          if (t) {
            // The replacement stands in place of the third character, so
            // that stepping back reads it again.
            ip->fpos[1] = t;
            ip->fpos += 2;
            c = t;
            cp_msg_once(msg::trigraph_sequence_replaced, static_cast<int>(third));
          }
        }
        if (c == '\n') ++scan.line_number;
      }
    } else {
      c = *ip->tpos;
      if (c == 0) {
        if (ip->isolated) {
          ip->at_end = true;
          return 0;
        }
        if (ip->kind == INPUT_EXPANSION && !ip->sep_returned) {
          ip->sep_returned = 1;
          c = MARK_SEPARATOR;
        } else {
          if (ip->kind == INPUT_EXPANSION) ++ended_in_call;
          end_input();
          continue;
        }
      } else {
        ip->tpos++;
        if (substitute && ip->kind == INPUT_EXPANSION && c >= MARK_PARAM && c <= MARK_PARAM_LAST) {
          push_argument(c - MARK_PARAM);
          continue;
        }
      }
    }
    // Expansion-depth bookkeeping of the inputs below.
    if (ip->parent) {
      if (ended_in_call) {
        ip->parent->depth_adjust += ended_in_call;
      } else {
        subtract_depth(ip->parent->depth_adjust);
        ip->parent->depth_adjust = 0;
      }
    }
    return c;
  }
}

bool is_blank_char(unit c) { return c == ' ' || c == '\t' || c == 0x1F; }

// The rest of a line comment ("//", or ";" in assembler-source mode); the
// newline that ends it is returned.
unit line_comment(const char *opening) {
  bool keep = keep_comments_now;
  if (keep) out_text(opening);
  for (;;) {
    unit c = fetch(true);
    if (c == 0) return 0;
    if (c == '\n') return '\n';
    if (c == '\\') {
      unit n = fetch(true);
      while (n == '\r') n = fetch(true);
      if (n == '\n') {
        if (keep) {
          out_unit('\\');
          out_unit('\n');
        } else {
          scan.resync_needed = 1;
        }
        continue;
      }
      if (n) unread_unit();
    }
    if (keep) out_unit(c);
  }
}

// A block comment after "/*".  Returns true when reading goes on past the
// vanished comment; otherwise *result is what read_unit returns.
bool block_comment(unit *result) {
  bool keep = keep_comments_now;
  if (keep) out_text("/*");
  unsigned ends = scan.file_end_count;
  bool left_file = false;
  unit prev = 0;
  for (;;) {
    unit c = fetch(true);
    if (c == 0) {
      cp_msg(msg::end_of_file_in_comment);
      *result = 0;
      return false;
    }
    if (scan.file_end_count != ends && !left_file) {
      left_file = true;
      cp_msg(msg::unterminated_comment_in_included_file);
    }
    if (keep) out_unit(c);
    if (c == '\n' && !keep) scan.resync_needed = 1;
    if (prev == '*' && c == '/') break;
    if (prev == '/' && c == '*') cp_msg(msg::nested_comments);
    prev = c;
  }
  input_record *ip = scan.cur_input;
  if (!ip) return true;
  unit *pos = ip->kind == INPUT_FILE ? ip->fpos : ip->tpos;
  unit next = ip->kind == INPUT_FILE ? (*pos & 0xFF) : *pos;
  if (next == '\n' || next == '\t' || next == ' ' || next == 0x1F || next == MARK_PASTE)
    return true;
  // One space replaces the comment, also in the buffer in place of the
  // closing "/", so that stepping back reads a space.
  if (pos > ip->buffer) pos[-1] = ' ';
  *result = ' ';
  return false;
}

std::string lower_copy(const char *name) {
  std::string s = name;
  if (!s.empty()) osdep_strlower(&s[0]);
  return s;
}

// Opens a regular file for reading; directories do not count as sources.
// A device or FIFO is read up to the bound of an input file into a copy.
FILE *open_regular(const char *name) {
  FILE *f = fopen(osdep_boundedInput(name, OSDEP_MAX_INPUT), "r");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

hash_table *listed_names = nullptr;

// The bytes of the line read last (getline's buffer).
char *line_bytes = nullptr;
size_t line_bytes_size = 0;

}  // namespace

int char_class(unit u) {
  if (u == MARK_NOEXPAND) return CL_LETTER;
  if (u == MARK_PASTE) return CL_BLANK;
  if (u < 0 || u > 0xFFFF || (u & 0xFF00)) return CL_OTHER;
  return kClassTable[u & 0xFF];
}

bool pasteable(int cls) {
  return (cls >= 1 && cls <= 12) || cls == 15 || cls == 18 || cls == 19 || cls == 20 ||
         (cls >= 24 && cls <= 27);
}

void scanner_init(void) {
  free(scan.token_buffer);
  scan.token_buffer = static_cast<unit *>(mem_calloc((ident_length + 1) * sizeof(unit)));
}

input_record *push_input(uint32_t size, const unit *name) {
  if (size < 1) size = 1;
  input_record *ip;
  unit *buffer = nullptr, *name_store = nullptr;
  uint32_t capacity = 0, name_capacity = 0;
  if (!spare_inputs.empty()) {
    input_record *old = spare_inputs.back();
    spare_inputs.pop_back();
    buffer = old->buffer;
    capacity = old->bufsize;
    name_store = old->name;
    name_capacity = old->namecap;
    ip = old;
  } else {
    ip = static_cast<input_record *>(mem_calloc(sizeof *ip));
  }
  memset(static_cast<void *>(ip), 0, sizeof *ip);
  if (capacity < size) {
    free(buffer);
    buffer = static_cast<unit *>(mem_calloc(size * sizeof(unit)));
    capacity = size;
  } else {
    memset(buffer, 0, size * sizeof(unit));
  }
  ip->buffer = buffer;
  ip->bufsize = capacity;
  uint32_t name_len = name ? static_cast<uint32_t>(osdep_wstrlen(name)) : 0;
  if (name_capacity < name_len + 1) {
    free(name_store);
    name_capacity = name_len + 1;
    name_store = static_cast<unit *>(mem_calloc(name_capacity * sizeof(unit)));
  }
  if (name_len) memcpy(name_store, name, name_len * sizeof(unit));
  name_store[name_len] = 0;
  ip->name = name_store;
  ip->namecap = name_capacity;
  ip->fpos = ip->buffer;
  ip->tpos = ip->buffer;
  ip->kind = INPUT_TEXT;
  ip->parent = scan.cur_input;
  if (scan.cur_input) scan.cur_input->saved_line = scan.line_number;
  scan.cur_input = ip;
  return ip;
}

input_record *push_text(const unit *text) {
  size_t n = osdep_wstrlen(text);
  input_record *ip = push_input(static_cast<uint32_t>(n + 1), nullptr);
  memcpy(ip->buffer, text, n * sizeof(unit));
  return ip;
}

input_record *push_text(const std::vector<unit> &text) {
  input_record *ip = push_input(static_cast<uint32_t>(text.size() + 1), nullptr);
  if (!text.empty()) memcpy(ip->buffer, text.data(), text.size() * sizeof(unit));
  return ip;
}

input_record *push_file(FILE *stream, const unit *name, const unit *prefix) {
  size_t plen = prefix ? osdep_wstrlen(prefix) : 0;
  // The buffer grows to the longest line read (read_source_line).
  uint32_t size = 256;
  if (plen + 1 > size) size = static_cast<uint32_t>(plen + 1);
  input_record *ip = push_input(size, name);
  ip->kind = INPUT_FILE;
  ip->stream = stream;
  ++scan.file_depth;
  if (plen) {
    memcpy(ip->buffer, prefix, plen * sizeof(unit));
    ip->forced = true;
  }
  scan.line_number = 1;
  scan.resync_needed = 1;
  scan.line_echoed = false;
  return ip;
}

input_record *push_isolated(const unit *text, size_t n) {
  input_record *ip = push_input(static_cast<uint32_t>(n + 1), nullptr);
  if (n) memcpy(ip->buffer, text, n * sizeof(unit));
  ip->isolated = true;
  return ip;
}

void pop_isolated(input_record *ip) {
  // Whatever was pushed above the isolated text after its end was read ends
  // with it.
  while (scan.cur_input && scan.cur_input != ip) end_input();
  if (scan.cur_input != ip) return;
  ip->isolated = false;
  end_input();
}

void scanner_reset(void) {
  bool main_on_stack = false;
  while (scan.cur_input) {
    input_record *ip = scan.cur_input;
    if (ip == scan.main_input) main_on_stack = true;
    if (ip->stream && ip->stream != stdin) fclose(ip->stream);
    free_args(ip);
    if (ip->kind == INPUT_EXPANSION && ip->macro) {
      // An expansion whose arguments were still being replaced had not
      // marked its macro yet.
      if (ip->counted) --ip->macro->in_use;
      macro_release(ip->macro);
    }
    scan.cur_input = ip->parent;
    destroy_input(ip);
  }
  // The main input's record outlives its end.
  if (scan.main_input && !main_on_stack) destroy_input(scan.main_input);
  for (input_record *ip : spare_inputs) destroy_input(ip);
  spare_inputs.clear();
  free(scan.token_buffer);
  scan = ScannerState{};
  if (listed_names) {
    hash_destroy(listed_names);
    listed_names = nullptr;
  }
}

bool read_source_line(input_record *ip) {
  // Bytes of one line, its newline included; a NUL byte is a byte like any
  // other here.
  ssize_t got = getline(&line_bytes, &line_bytes_size, ip->stream);
  if (got <= 0) return false;
  size_t n = static_cast<size_t>(got);
  // The units, a newline when the last line has none, and the terminator.
  if (n + 2 > ip->bufsize) {
    size_t size = ip->bufsize;
    while (size < n + 2) size *= 2;
    free(ip->buffer);
    ip->buffer = static_cast<unit *>(mem_calloc(static_cast<uint32_t>(size * sizeof(unit))));
    ip->bufsize = static_cast<uint32_t>(size);
  }
  unit *out = ip->buffer;
  for (size_t i = 0; i < n; ++i) {
    // Stored sign-extended; readers take the low 8 bits.
    unit u = static_cast<signed char>(line_bytes[i]);
    out[i] = u == 0 ? UNIT_NUL_BYTE : u;
  }
  if (line_bytes[n - 1] != '\n') out[n++] = '\n';
  out[n] = 0;
  ip->fpos = ip->buffer;
  ip->tpos = ip->buffer;
  return true;
}

unit read_unit(void) {
  ended_in_call = 0;
  for (;;) {
    unit c = fetch(true);
    if (c == 0) return 0;
    if (scan.in_quotes) return c;
    if (asm_mode && c == ';') return line_comment(";");
    // A "/" or "\" that ends a pushed text (a macro argument, a pasted
    // token, what was read ahead after a macro name) is a unit of its own:
    // nothing of the input below joins it, and stepping back over it must
    // find it in the text, not below.
    if ((c == '/' || c == '\\') && scan.cur_input && scan.cur_input->kind == INPUT_TEXT &&
        *scan.cur_input->tpos == 0)
      return c;
    if (c == '/') {
      // The unit after "/" is looked at as it stands (no parameter is
      // substituted for it).
      unit n = fetch(false);
      if (n == '*') {
        unit r;
        if (block_comment(&r)) continue;
        return r;
      }
      if (n == '/') return line_comment("//");
      if (n) unread_unit();
      return '/';
    }
    if (c == '\\') {
      unit n = fetch(true);
      while (n == '\r') n = fetch(true);
      if (n == '\n') {
        scan.resync_needed = 1;
        continue;
      }
      if (is_blank_char(n)) {
        do n = fetch(true);
        while (is_blank_char(n) || n == '\r');
        if (n == '\n') {
          cp_msg(msg::whitespace_after);
          scan.resync_needed = 1;
          continue;
        }
      }
      if (n) unread_unit();
      return '\\';
    }
    if (c == '\v' || c == '\f') return ' ';
    if (c == '\r') continue;
    return c;
  }
}

void unread_unit(void) {
  input_record *ip = scan.cur_input;
  if (!ip) return;
  if (ip->kind == INPUT_FILE) {
    if (ip->fpos <= ip->buffer) cp_msg(msg::too_many_calls_to_unget);
    ip->fpos--;
    if ((*ip->fpos & 0xFF) == '\n' && !ip->forced) --scan.line_number;
    return;
  }
  if (ip->kind == INPUT_EXPANSION && ip->sep_returned && *ip->tpos == 0) {
    ip->sep_returned = 0;
    return;
  }
  if (ip->at_end) {
    // Stepping back over the end of an isolated text: the end is read again.
    ip->at_end = false;
    return;
  }
  if (ip->tpos <= ip->buffer) cp_msg(msg::too_many_calls_to_unget);
  ip->tpos--;
}

unit skip_blanks(void) {
  for (;;) {
    unit c = read_unit();
    if (char_class(c) == CL_BLANK || c == MARK_SEPARATOR) continue;
    return c;
  }
}

void skip_line(void) {
  for (;;) {
    unit c = read_unit();
    if (c == '\n' || c == 0) return;
    if (c != '"' && c != '\'') continue;
    // A literal is passed over whole: a comment opener inside it opens
    // nothing.  The end of the line ends an unclosed literal.
    scan.in_quotes = 1;
    for (;;) {
      unit d = read_unit();
      if (d == 0 || d == '\n') {
        scan.in_quotes = 0;
        return;
      }
      if (d == '\\') {
        if (read_unit() == 0) break;
        continue;
      }
      if (d == c) break;
    }
    scan.in_quotes = 0;
  }
}

unit read_unit_nosep(void) {
  for (;;) {
    unit c = read_unit();
    if (c == MARK_PASTE || c == MARK_SEPARATOR) continue;
    return c;
  }
}

void scan_identifier(unit first) {
  int n = 0;
  if (n < ident_length) scan.token_buffer[n++] = first;
  for (;;) {
    unit c = read_unit();
    int cls = char_class(c);
    if (cls != CL_LETTER && cls != CL_DIGIT) break;
    if (n < ident_length) scan.token_buffer[n++] = c;
  }
  unread_unit();
  scan.token_buffer[n] = 0;
}

namespace {

// A C99 preprocessing number: a digit (or "." and a digit) followed by any
// digits, letters, "_" and ".", and by "+" or "-" right after "e", "E",
// "p" or "P", so that hexadecimal floating constants (0x1.8p-3) and every
// suffix stay one token.
void copy_pp_number(unit first, unit_out out) {
  out(first);
  unit prev = first;
  unit c = read_unit();
  if (first == '.' && char_class(c) != CL_DIGIT) {
    unread_unit();
    return;
  }
  for (;; c = read_unit()) {
    if (c == MARK_SEPARATOR) continue;
    int cls = char_class(c);
    bool exponent = prev == 'e' || prev == 'E' || prev == 'p' || prev == 'P';
    if (cls == CL_DIGIT || (cls == CL_LETTER && c != MARK_NOEXPAND) || c == '.' ||
        (exponent && (c == '+' || c == '-'))) {
      out(c);
      prev = c;
      continue;
    }
    break;
  }
  unread_unit();
}

}  // namespace

void copy_number(unit first, unit_out out) {
  if (cstd_c99() && !directives.in_asm_block) {
    copy_pp_number(first, out);
    return;
  }
  out(first);
  bool hex = false, seen_dot = false, seen_exp = false, sign_ok = false;
  unit c = read_unit();
  if (first == '.') {
    if (char_class(c) != CL_DIGIT) {
      unread_unit();
      return;
    }
    seen_dot = true;
  } else if (first == '0' && (c == 'x' || c == 'X')) {
    hex = true;
    out(c);
    c = read_unit();
  } else if (first == '0' && (c == 'b' || c == 'B')) {
    out(c);
    c = read_unit();
  }
  for (;; c = read_unit()) {
    if (c == MARK_SEPARATOR) continue;
    int cls = char_class(c);
    bool sign_allowed = sign_ok;
    sign_ok = false;
    if (cls == CL_DIGIT) {
      out(c);
    } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      out(c);
    } else if (!hex && c == '.' && !seen_dot) {
      seen_dot = true;
      out(c);
    } else if (!hex && (c == 'e' || c == 'E') && !seen_exp) {
      seen_exp = true;
      sign_ok = true;
      out(c);
    } else if (sign_allowed && (c == '+' || c == '-')) {
      out(c);
    } else if (directives.in_asm_block && cls == CL_LETTER && c != MARK_NOEXPAND) {
      out(c);  // assembler numbers such as 0FFh stay whole
    } else {
      break;
    }
  }
  if (seen_dot || seen_exp) {
    if (c == 'l' || c == 'L') {
      out(c);
      c = read_unit();
    }
  } else {
    bool u = false, l = false;
    for (;;) {
      if (!u && (c == 'u' || c == 'U')) {
        u = true;
      } else if (!l && (c == 'l' || c == 'L')) {
        l = true;
      } else {
        break;
      }
      out(c);
      c = read_unit();
    }
  }
  unread_unit();
}

int copy_quoted(unit quote, unit_out out) {
  scan.in_quotes = 1;
  out(quote);
  for (;;) {
    unit c = read_unit();
    if (c == 0) break;
    if (c == '\n') {
      unread_unit();
      break;
    }
    out(c);
    if (c == '\\') {
      c = read_unit();
      if (c == 0) break;
      out(c);
      continue;
    }
    if (c == quote) {
      scan.in_quotes = 0;
      return 1;
    }
  }
  scan.in_quotes = 0;
  return 0;
}

int open_source(const char *name) {
  FILE *f = open_regular(name);
  bool lowered = false;
  if (!f) {
    std::string low = lower_copy(name);
    if (low != name) f = open_regular(low.c_str());
    if (!f) return 0;
    lowered = true;
    cp_msg(msg::include_filename_was_converted_to_lower, name);
  }
  if (opt_list_includes) {
    if (!listed_names) listed_names = hash_new(128, hash_string, hash_stringCompare);
    const char *key = cache_string(name);
    if (!hash_haskey(listed_names, key)) {
      hash_insert(listed_names, key, key);
      fprintf(stderr, "%s\n", name);
      fflush(stderr);
    }
  }
  if (lowered) cp_msg(msg::include_filename_does_not_match_actual, name);
  std::vector<unit> uname = units_from(name);
  push_file(f, uname.data(), nullptr);
  return 1;
}

input_record *current_file_input(void) {
  for (input_record *ip = scan.cur_input; ip; ip = ip->parent)
    if (ip->kind == INPUT_FILE) return ip;
  return nullptr;
}

std::vector<unit> units_from(const char *text) {
  std::vector<unit> u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; ++p)
    u.push_back(*p);
  u.push_back(0);
  return u;
}

const char *units_text(const unit *u) {
  std::string s;
  for (; u && *u; ++u) {
    if (is_marker(*u)) continue;
    s += static_cast<char>(*u & 0xFF);
  }
  return cache_string(s.c_str());
}

// printfchk: walks a printf format conversion by conversion.
#include "printfchk.h"

#include <string>

#include "alert.h"
#include "cstd.h"
#include "msgids.h"
#include "types.h"

// Walks a printf format held in one module-wide Scan and hands back, call by call, the type code
// the next argument should have. A call with a format starts afresh; a call with NULL resumes
// where the last one stopped, which may be inside a conversion when a "*" took an argument. An
// accepted conversion letter goes through finish, which returns the scanner to plain text, while
// an error goes through fail, which closes the scan. Feature bits are only ORed in here, so they
// add up over several formats unless the caller clears the mask.
uint32_t printf_features;

namespace {

// Where the scanner stands inside a conversion.
enum ScanState {
  PS_OUTSIDE = 0,     // between conversions
  PS_FLAGS = 1,       // just after "%"
  PS_STAR_WIDTH = 2,  // after a "*" width
  PS_DOT = 3,         // after "."
  // Only a further modifier or a conversion letter is accepted from here; flags, digits, "*" and
  // "." are errors.
  PS_AFTER_MOD = 4,   // after a "*" precision or a length modifier
  PS_WIDTH = 5,       // in width digits
  PS_PRECISION = 6,   // in precision digits
};

// MOD_J, MOD_Z, MOD_T and MOD_BIG_L ("L") are C99's.
enum Modifier { MOD_NONE, MOD_H, MOD_HH, MOD_L, MOD_LL, MOD_J, MOD_Z, MOD_T, MOD_BIG_L };

// The text is a copy and the position is an index into it, so a scan can go on over several calls
// without the caller's string.
struct Scan {
  bool open = false;
  std::string text;
  size_t pos = 0;
  ScanState state = PS_OUTSIDE;
  Modifier mod = MOD_NONE;
};

// There is one scan at a time: starting a new format drops whatever was left of the old one.
Scan scan;

// Closing the scan makes each later call with NULL return PF_ERROR without a second message, until
// a new format is given.
int fail(int number) {
  alert_msg(number);
  scan.open = false;
  return PF_ERROR;
}

// Leaves the scan open, so the next call looks for the following "%" from the current position.
int finish(int result) {
  scan.state = PS_OUTSIDE;
  return result;
}

// The argument type of d, i, o, u, x and X by length modifier.
int integer_result(void) {
  switch (scan.mod) {
    case MOD_NONE:
      return TINT;
    case MOD_H:
      return TSHORT;
    case MOD_HH:
      return TCHAR;
    case MOD_L:
      printf_features |= PFF_LONG;
      return TLONG;
    case MOD_LL:
      printf_features |= PFF_LONG;
      return TLONGLONG;
    case MOD_J:
      return TLONGLONG;  // intmax_t
    case MOD_Z:
    case MOD_T:
      return TINT;  // size_t and ptrdiff_t are as wide as int
    case MOD_BIG_L:
      break;
  }
  // Reached for "L", which C99 mode lets through as a modifier but which no integer conversion
  // takes.
  return fail(msg::only_modifiers_h_and_l_valid);
}

// The feature bits are recorded before the modifier is checked, so a rejected conversion still
// leaves its mark in the mask.
int floating_result(uint32_t bits) {
  printf_features |= bits;
  // C99 takes "l" and "L" before a floating conversion.
  bool c99_long = cstd_c99() && (scan.mod == MOD_L || scan.mod == MOD_BIG_L);
  if (scan.mod != MOD_NONE && !c99_long) return fail(msg::type_modifiers_not_valid_with_this);
  return finish(TDOUBLE);
}

// A length modifier of C99 (j, z, t, L) with its feature bit.
int c99_modifier(Modifier mod, uint32_t bit) {
  // Unlike "h" and "l", these modifiers cannot be doubled or combined, so one that is already set
  // is an error.
  if (scan.mod != MOD_NONE) return fail(msg::type_modifier_already_specified);
  scan.mod = mod;
  printf_features |= bit;
  scan.state = PS_AFTER_MOD;
  return 0;
}

}  // namespace

int printf_format_next(const char *format) {
  if (format) {
    // Resets position, state and modifier together; printf_features is deliberately not part of
    // Scan and keeps its bits.
    scan = Scan();
    scan.open = true;
    scan.text = format;
  } else if (!scan.open) {
    return PF_ERROR;
  }
  const std::string &s = scan.text;
  for (;;) {
    if (scan.state == PS_OUTSIDE) {
      size_t p = s.find('%', scan.pos);
      if (p == std::string::npos) {
        // The end closes the scan too: PF_END is returned once, and a further call with NULL gives
        // PF_ERROR.
        scan.open = false;
        scan.pos = s.size();
        return PF_END;
      }
      // "%%" takes no argument, so it is skipped here without entering a conversion. Both
      // characters must be passed, or the second "%" would be taken as the start of a new one.
      if (p + 1 < s.size() && s[p + 1] == '%') {
        printf_features |= PFF_PERCENT;
        scan.pos = p + 2;
        continue;
      }
      scan.pos = p + 1;
      scan.state = PS_FLAGS;
      scan.mod = MOD_NONE;
      continue;
    }
    // The text ran out before a conversion letter, as in "%" or "%5l".
    if (scan.pos >= s.size()) return fail(msg::end_of_string_in_format_specifier);
    // The position moves on before the character is handled, so a return from any case below
    // resumes at the character after it.
    char c = s[scan.pos++];
    ScanState st = scan.state;
    bool digit_state = st == PS_WIDTH || st == PS_PRECISION || st == PS_DOT;
    switch (c) {
      case ' ':
      case '#':
      case '+':
      case '-':
      case '0':
        // "0" is a flag only directly among the flags. In "%08d" the 0 sets PFF_ZERO and the 8
        // starts the width; in "%10d" the 0 is just the second width digit; in "%.0f" it starts
        // the precision.
        if (c == '0' && digit_state) {
          if (st == PS_DOT) {
            printf_features |= PFF_PRECISION;
            scan.state = PS_PRECISION;
          }
          continue;
        }
        if (st != PS_FLAGS) return fail(msg::character_not_valid_at_this_point);
        printf_features |= c == ' '   ? PFF_SPACE
                           : c == '#' ? PFF_HASH
                           : c == '+' ? PFF_PLUS
                           : c == '-' ? PFF_MINUS
                                      : PFF_ZERO;
        continue;
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        // The first nonzero digit after the flags starts the width. Later digits only have to be
        // in a place where digits may stand, since the value itself is not kept.
        if (st == PS_FLAGS) {
          printf_features |= PFF_WIDTH;
          scan.state = PS_WIDTH;
        } else if (st == PS_DOT) {
          printf_features |= PFF_PRECISION;
          scan.state = PS_PRECISION;
        } else if (st != PS_WIDTH && st != PS_PRECISION) {
          return fail(msg::invalid_format_specifier_or_type_modifier);
        }
        continue;
      case '*':
        if (st == PS_FLAGS) {
          printf_features |= PFF_WIDTH | PFF_STAR;
          // The width is itself an int argument, so the call returns in mid-conversion. For "%*d"
          // the first call gives TINT for the "*", the second resumes at "d" and gives TINT for
          // the value, and the third gives PF_END.
          scan.state = PS_STAR_WIDTH;
          return TINT;
        }
        if (st == PS_DOT) {
          printf_features |= PFF_PRECISION | PFF_STAR;
          scan.state = PS_AFTER_MOD;
          return TINT;
        }
        return fail(msg::invalid_format_specifier_or_type_modifier);
      case '.':
        // A precision may follow flags, a "*" width or width digits; a second "." or one after a
        // modifier is refused.
        if (st != PS_FLAGS && st != PS_STAR_WIDTH && st != PS_WIDTH)
          return fail(msg::character_not_valid_at_this_point);
        scan.state = PS_DOT;
        continue;
      case 'h':
        if (scan.mod == MOD_NONE)
          scan.mod = MOD_H;
        else if (scan.mod == MOD_H)
          scan.mod = MOD_HH;
        else
          return fail(msg::type_modifier_already_specified);
        scan.state = PS_AFTER_MOD;
        continue;
      case 'l':
        if (scan.mod == MOD_NONE) {
          scan.mod = MOD_L;
          printf_features |= PFF_LONG;
        } else if (scan.mod == MOD_L) {
          scan.mod = MOD_LL;
          // PFF_LONG is already set by the first "l", so outside C99 "ll" leaves the same mask as
          // "l".
          if (cstd_c99()) printf_features |= PFF_LL;
        } else {
          return fail(msg::type_modifier_already_specified);
        }
        scan.state = PS_AFTER_MOD;
        continue;
      case 'b':
      case 'B':
        // The message does not stop the scan: "b" goes on as "hh", so "%bd" yields TCHAR.
        alert_msg(msg::non_standard_modifier_use_instead, "b", "hh");
        printf_features |= PFF_B;
        if (scan.mod != MOD_NONE) return fail(msg::type_modifier_already_specified);
        scan.mod = MOD_HH;
        scan.state = PS_AFTER_MOD;
        continue;
      case 'j':
      case 'z':
      case 't':
      case 'L': {
        if (!cstd_c99()) return fail(msg::invalid_format_specifier_or_type_modifier);
        Modifier mod = c == 'j' ? MOD_J : c == 'z' ? MOD_Z : c == 't' ? MOD_T : MOD_BIG_L;
        // "L" has no feature bit of its own and adds nothing to the mask.
        uint32_t bit = c == 'j'   ? static_cast<uint32_t>(PFF_J)
                       : c == 'z' ? static_cast<uint32_t>(PFF_Z)
                       : c == 't' ? static_cast<uint32_t>(PFF_T)
                                  : 0u;
        if (c99_modifier(mod, bit) == PF_ERROR) return PF_ERROR;
        continue;
      }
      case 'F':
        if (!cstd_c99()) return fail(msg::invalid_format_specifier_or_type_modifier);
        return floating_result(PFF_F);
      case 'a':
      case 'A':
        if (!cstd_c99()) return fail(msg::invalid_format_specifier_or_type_modifier);
        return floating_result(PFF_A);
      case 'd':
      case 'i':
        printf_features |= PFF_D;
        break;
      case 'o':
        printf_features |= PFF_O;
        break;
      case 'u':
        printf_features |= PFF_U;
        break;
      case 'x':
        printf_features |= PFF_X;
        break;
      case 'X':
        printf_features |= PFF_UPPER_X;
        break;
      case 'c':
        printf_features |= PFF_C;
        if (scan.mod != MOD_NONE && scan.mod != MOD_L)
          return fail(msg::type_modifiers_not_valid_with_this);
        return finish(TINT);
      case 'e':
        return floating_result(PFF_E);
      case 'E':
        return floating_result(PFF_E | PFF_UPPER_EG);
      case 'f':
        return floating_result(PFF_F);
      case 'g':
        return floating_result(PFF_G);
      case 'G':
        return floating_result(PFF_G | PFF_UPPER_EG);
      case 's':
        printf_features |= PFF_S;
        if (scan.mod != MOD_NONE && scan.mod != MOD_L)
          return fail(msg::type_modifiers_not_valid_with_this);
        return finish(PF_POINTER_TO + TCHAR);
      case 'n':
        printf_features |= PFF_N;
        // The argument is a pointer to the variable that receives the count, so PF_POINTER_TO is
        // added to the code of int, or of long for "%ln".
        if (scan.mod == MOD_NONE) return finish(PF_POINTER_TO + TINT);
        if (scan.mod == MOD_L) return finish(PF_POINTER_TO + TLONG);
        return fail(msg::only_modifier_l_valid_with_this);
      case 'p':
        printf_features |= PFF_P;
        return finish(TPOINTER);
      // Not the "%%" case, which was consumed outside a conversion; this is a "%" after something
      // else, as in "%5%".
      case '%':
        return fail(msg::character_not_valid_at_this_point);
      default:
        return fail(msg::invalid_format_specifier_or_type_modifier);
    }
    // d, i, o, u, x, X
    int r = integer_result();
    // The scan was closed by fail, so finish is skipped and the error is passed on.
    if (r == PF_ERROR) return r;
    return finish(r);
  }
}

// printfchk: the printf format scanner used for calls of functions named by
// the pragma printf_check.  Each call returns the type the next argument
// should have and collects a mask of the printf features the format uses.
#ifndef VEM_PRINTFCHK_H
#define VEM_PRINTFCHK_H

#include <cstdint>

// Result codes besides the basic type codes.
constexpr int PF_END = 0;            // end of the format
constexpr int PF_POINTER_TO = 0x80;  // added to a basic code: pointer to that type
constexpr int PF_ERROR = 127;        // an error was reported; the scan is over

// Feature bits of printf_features.
enum : uint32_t {
  PFF_SPACE = 1u << 0,
  PFF_PLUS = 1u << 1,
  PFF_ZERO = 1u << 2,
  PFF_MINUS = 1u << 3,
  PFF_LONG = 1u << 4,
  PFF_HASH = 1u << 5,
  PFF_UPPER_EG = 1u << 6,
  PFF_D = 1u << 7,
  PFF_O = 1u << 8,
  PFF_N = 1u << 9,
  PFF_U = 1u << 10,
  PFF_E = 1u << 11,
  PFF_G = 1u << 12,
  PFF_F = 1u << 13,
  PFF_P = 1u << 14,
  PFF_WIDTH = 1u << 15,
  PFF_PRECISION = 1u << 16,
  PFF_STAR = 1u << 17,
  PFF_S = 1u << 18,
  PFF_C = 1u << 19,
  PFF_PERCENT = 1u << 20,
  PFF_UPPER_X = 1u << 21,
  PFF_X = 1u << 22,
  PFF_CHECKED = 1u << 23,  // set by the caller before the first call
  PFF_B = 1u << 25,
  // C99 only: the features the C99 library adds.
  PFF_LL = 1u << 27,
  PFF_J = 1u << 28,
  PFF_T = 1u << 29,
  PFF_Z = 1u << 30,
  PFF_A = 1u << 31,
};

// The feature mask collected by the scanner.
extern uint32_t printf_features;

// Starts a scan of `format` (copied), or continues the open one with NULL.
int printf_format_next(const char *format);

#endif

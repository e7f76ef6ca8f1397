/*
 * The run-time header of the programs csmith writes, for the KOR18 build
 * and the host build alike (bench/kor18_csmith.sh, tests/tools/csmithrun.py).
 *
 * The programs are generated with --no-int8 --no-uint8, and int16_t and
 * uint16_t stand for the 32-bit types on both builds: the host's int is
 * 32 bits wide and the KOR18's 16, and with every variable at least 32
 * bits wide no value depends on the width of int.  The shift counts of
 * the safe shifts are 32-bit for the same reason.
 *
 * The checksum is a CRC-32 of every global's value, computed bit by bit
 * (no 1 KB table in RAM); platform_main_end leaves it in the global
 * csmith_checksum, where the simulator and the host build read it.  On a
 * KOR18 device the program then waits in a loop of its own, where the
 * simulator stops.
 *
 * The safe-math functions give the operation's value where it is defined
 * and their first operand where it is not (overflow, a zero divisor, a
 * shift count out of range): the same on both builds.  C90-clean.
 */
#ifndef CSMITH_H
#define CSMITH_H

#include <stdint.h>

#define int16_t int32_t
#define uint16_t uint32_t

volatile uint32_t csmith_checksum;

static uint32_t crc32_context = 0xFFFFFFFFUL;

static void crc32_gentab(void)
{
}

static void crc32_byte(uint8_t b)
{
    uint8_t k;
    crc32_context ^= b;
    for (k = 0; k < 8; k++)
        crc32_context = (crc32_context >> 1) ^ (0xEDB88320UL & (0UL - (crc32_context & 1UL)));
}

#ifdef NO_LONGLONG
typedef uint32_t csmith_crc_value;
#define CSMITH_VALUE_BYTES 4
#else
typedef uint64_t csmith_crc_value;
#define CSMITH_VALUE_BYTES 8
#endif

static void transparent_crc(csmith_crc_value val, char *vname, int flag)
{
    uint8_t i;
    (void)vname;
    (void)flag;
    for (i = 0; i < CSMITH_VALUE_BYTES; i++) {
        crc32_byte((uint8_t)(val & 0xFF));
        val >>= 8;
    }
}

static void transparent_crc_bytes(char *ptr, int nbytes, char *vname, int flag)
{
    int i;
    (void)vname;
    (void)flag;
    for (i = 0; i < nbytes; i++)
        crc32_byte((uint8_t)ptr[i]);
}

/* The programs print the index of each array element they check when a
 * flag is set, which it never is here; there is no output device, so the
 * print does nothing. */
static int csmith_printf(const char *format, ...)
{
    (void)format;
    return 0;
}
#define printf csmith_printf

static void platform_main_begin(void)
{
}

static void platform_main_end(uint32_t crc, int flag)
{
    (void)flag;
    csmith_checksum = crc;
#ifdef __ZV8
    for (;;)
        ;
#endif
}

/* The signed operations of type T, whose values lie in MIN..MAX and which
 * is WIDTH bits wide; NAME is the type's name in the function names. */
#define CSMITH_SIGNED(NAME, T, MIN, MAX, WIDTH)                                       \
    static T safe_unary_minus_func_##NAME##_s(T si)                                   \
    {                                                                                 \
        return si == (MIN) ? si : -si;                                                \
    }                                                                                 \
    static T safe_add_func_##NAME##_s_s(T si1, T si2)                                 \
    {                                                                                 \
        return ((si1 > 0 && si2 > 0 && si1 > (MAX) - si2) ||                          \
                (si1 < 0 && si2 < 0 && si1 < (MIN) - si2)) ? si1 : si1 + si2;         \
    }                                                                                 \
    static T safe_sub_func_##NAME##_s_s(T si1, T si2)                                 \
    {                                                                                 \
        return ((si2 < 0 && si1 > (MAX) + si2) ||                                     \
                (si2 > 0 && si1 < (MIN) + si2)) ? si1 : si1 - si2;                    \
    }                                                                                 \
    static T safe_mul_func_##NAME##_s_s(T si1, T si2)                                 \
    {                                                                                 \
        return ((si1 > 0 && si2 > 0 && si1 > (MAX) / si2) ||                          \
                (si1 > 0 && si2 <= 0 && si2 < (MIN) / si1) ||                         \
                (si1 <= 0 && si2 > 0 && si1 < (MIN) / si2) ||                         \
                (si1 != 0 && si1 <= 0 && si2 <= 0 && si2 < (MAX) / si1))              \
                   ? si1 : si1 * si2;                                                 \
    }                                                                                 \
    static T safe_mod_func_##NAME##_s_s(T si1, T si2)                                 \
    {                                                                                 \
        return (si2 == 0 || (si1 == (MIN) && si2 == -1)) ? si1 : si1 % si2;           \
    }                                                                                 \
    static T safe_div_func_##NAME##_s_s(T si1, T si2)                                 \
    {                                                                                 \
        return (si2 == 0 || (si1 == (MIN) && si2 == -1)) ? si1 : si1 / si2;           \
    }                                                                                 \
    static T safe_lshift_func_##NAME##_s_s(T left, int32_t right)                     \
    {                                                                                 \
        return (left < 0 || right < 0 || right >= (WIDTH) || left > ((MAX) >> right)) \
                   ? left : left << right;                                            \
    }                                                                                 \
    static T safe_lshift_func_##NAME##_s_u(T left, uint32_t right)                    \
    {                                                                                 \
        return (left < 0 || right >= (WIDTH) || left > ((MAX) >> right))              \
                   ? left : left << right;                                            \
    }                                                                                 \
    static T safe_rshift_func_##NAME##_s_s(T left, int32_t right)                     \
    {                                                                                 \
        return (left < 0 || right < 0 || right >= (WIDTH)) ? left : left >> right;    \
    }                                                                                 \
    static T safe_rshift_func_##NAME##_s_u(T left, uint32_t right)                    \
    {                                                                                 \
        return (left < 0 || right >= (WIDTH)) ? left : left >> right;                 \
    }

/* The unsigned operations of type T, whose largest value is MAX. */
#define CSMITH_UNSIGNED(NAME, T, MAX, WIDTH)                                          \
    static T safe_unary_minus_func_##NAME##_u(T ui)                                   \
    {                                                                                 \
        return -ui;                                                                   \
    }                                                                                 \
    static T safe_add_func_##NAME##_u_u(T ui1, T ui2)                                 \
    {                                                                                 \
        return ui1 + ui2;                                                             \
    }                                                                                 \
    static T safe_sub_func_##NAME##_u_u(T ui1, T ui2)                                 \
    {                                                                                 \
        return ui1 - ui2;                                                             \
    }                                                                                 \
    static T safe_mul_func_##NAME##_u_u(T ui1, T ui2)                                 \
    {                                                                                 \
        return ui1 * ui2;                                                             \
    }                                                                                 \
    static T safe_mod_func_##NAME##_u_u(T ui1, T ui2)                                 \
    {                                                                                 \
        return ui2 == 0 ? ui1 : ui1 % ui2;                                            \
    }                                                                                 \
    static T safe_div_func_##NAME##_u_u(T ui1, T ui2)                                 \
    {                                                                                 \
        return ui2 == 0 ? ui1 : ui1 / ui2;                                            \
    }                                                                                 \
    static T safe_lshift_func_##NAME##_u_s(T left, int32_t right)                     \
    {                                                                                 \
        return (right < 0 || right >= (WIDTH) || left > ((MAX) >> right))             \
                   ? left : left << right;                                            \
    }                                                                                 \
    static T safe_lshift_func_##NAME##_u_u(T left, uint32_t right)                    \
    {                                                                                 \
        return (right >= (WIDTH) || left > ((MAX) >> right)) ? left : left << right;  \
    }                                                                                 \
    static T safe_rshift_func_##NAME##_u_s(T left, int32_t right)                     \
    {                                                                                 \
        return (right < 0 || right >= (WIDTH)) ? left : left >> right;                \
    }                                                                                 \
    static T safe_rshift_func_##NAME##_u_u(T left, uint32_t right)                    \
    {                                                                                 \
        return right >= (WIDTH) ? left : left >> right;                               \
    }

/* int16_t and uint16_t are the 32-bit types here (above). */
CSMITH_SIGNED(int16_t, int32_t, (-2147483647L - 1), 2147483647L, 32)
CSMITH_UNSIGNED(uint16_t, uint32_t, 4294967295UL, 32)
CSMITH_SIGNED(int32_t, int32_t, (-2147483647L - 1), 2147483647L, 32)
CSMITH_UNSIGNED(uint32_t, uint32_t, 4294967295UL, 32)
#ifndef NO_LONGLONG
CSMITH_SIGNED(int64_t, int64_t, (-9223372036854775807LL - 1), 9223372036854775807LL, 64)
CSMITH_UNSIGNED(uint64_t, uint64_t, 18446744073709551615ULL, 64)
#endif

#endif

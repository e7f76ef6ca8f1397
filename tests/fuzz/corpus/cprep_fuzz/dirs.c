/*
 * Runs directives through their edge cases: null ones, line markers, trailing words, skipped
 * groups, stray #else and #elif, missing operands and a final #if left open.
 */
#
# 42 "x.c"
line42 __LINE__ __FILE__
#line 100
line100 __LINE__ __FILE__
#line 7 "y.c" extra
line7 __FILE__
#ifdef FOO junk
#endif
#ifndef FOO
notfoo
#else
foo
#endif
#if 0
#bogus directive text
#if garbage (
#error not reported
#endif
#else
else_taken
#else
#endif
#elif 1
#endif
#undef 3
#undef FOO
#foo
#ident "x"
#ident "x" more
#info info text MAC
#advisory adv
#warning warn
#error err MAC
#assert 1
#assert 0
#if
#endif
#pragma MAC
#define MAC replaced
#pragma MAC
#if 0
#elif 1
elif_taken
#elif 1
#else
#endif
last
#if 1

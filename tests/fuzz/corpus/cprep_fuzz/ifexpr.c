/*
 * Feeds #if expressions that probe precedence, signedness, undefined names, sizeof and malformed
 * or unevaluated operands.
 */
#if 1 | 2 ^ 3
/* Reached because ^ binds tighter: 1 | (2 ^ 3) is 1, while (1 | 2) ^ 3 would be 0. */
or_below_xor
#endif
#if 1 ? 2 : 0 ? 0 : 4
conditional_groups_right
#endif
#if 4294967296 && -1 > 0u && !(-1 > 0) && ~0 == -1 && !!5 && !!0 == 0
arithmetic
#endif
#if defined X || defined(Y)
not_reached
#elif !defined X && UNDEFINED == 0
undefined_is_zero
#endif
#if sizeof(short long) == 3 && sizeof(int *) == 3
sizes
#endif
#if 1 +
error_counts_as_true
#endif
#if (1
#endif
#if 1 )
dropped_paren
#endif
#if 0 && 1 / 0
#else
quiet_skip
#endif

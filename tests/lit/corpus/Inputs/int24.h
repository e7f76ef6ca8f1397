/* The 24-bit integer types: the compiler's own, and 32-bit ones on the
   host (the programs keep their values within 24 bits). */
#ifdef __ZV8
typedef __int24 s24;
typedef __uint24 u24;
#else
typedef int32_t s24;
typedef uint32_t u24;
#endif

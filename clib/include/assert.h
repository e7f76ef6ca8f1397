/* assert.h: diagnostics.  A failed assertion writes its expression, file
   and line through putch (see stdio.h) and then stops the program (abort).
   Each inclusion defines assert afresh, by the NDEBUG of that point. */
#undef assert

#ifdef NDEBUG
#define assert(ignore) 0
#else
extern int __assertfail(const char *, const char *, int);
#define assert(expr) ((expr) ? 0 : __assertfail(#expr, __FILE__, __LINE__))
#endif

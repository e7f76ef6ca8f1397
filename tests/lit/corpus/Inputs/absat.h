/* AT(a) places an object at the absolute address a on a KOR18 device (an
   address the host build has no use for: there the object is an ordinary
   one); defining NOABS leaves every object where the linker puts it. */
#if defined(__ZV8) && !defined(NOABS)
#define AT(a) @a
#else
#define AT(a)
#endif

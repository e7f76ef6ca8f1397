/* setjmp.h: non-local jumps.  A jmp_buf holds the hardware return-stack
   pointer, the return address (three bytes), the software stack pointer
   and the frame pointer (two bytes each).  The compiler driver adds the
   run-time support for setjmp and longjmp when a program calls them. */
#ifndef __SETJMP_H
#define __SETJMP_H

typedef unsigned char jmp_buf[8];

extern int setjmp(jmp_buf);
extern void longjmp(jmp_buf, int);

#endif

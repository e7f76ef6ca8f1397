/* Read twice by a.c through src/a.h; without a guard, the repeated tentative definition is still
   valid C. */
int b;

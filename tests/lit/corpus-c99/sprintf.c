/* sprintf.c of the C90 corpus in C99: the driver compiles the C99
   library's printf, tailored by its own feature macros.
RUN: %runc %s
RESULT: line numbers text longs count1 count2
*/
#include "../corpus/sprintf.c"

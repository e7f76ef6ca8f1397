/* sprintf.c with buffers large enough that the data no longer fits the
   access RAM and bank 0: some of the result buffers lie in bank 1, and the
   engine's pointers into them are two bytes wide.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: line numbers text longs count1 count2
*/
#define SP_LINE 40
#define SP_NUMBERS 40
#define SP_TEXT 24
#include "sprintf.c"

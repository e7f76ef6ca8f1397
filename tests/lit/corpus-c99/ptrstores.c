/* Stores through pointers and addresses compared: the address of the next
   element of an array of structures stored in a function with a
   parameter, a pointer member compared with an element's address, a null
   pointer and a call's result stored through a pointer to a pointer, a
   conditional between a pointer parameter and an address, the address of
   a local compared with a global's, a null pointer stored through a
   pointer to a pointer to a constant (a pointer of a one-byte kind), alone
   and as the value stored on into an array of such pointers.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: rlink rmember rnull rcall rcond raddr rnullc
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct node { struct node *next; uint8_t v; } pool[6];
int32_t g5 = 5;
int32_t garr[2];
int32_t *lp;
int32_t g4;
volatile uint16_t rlink, rmember, rnull, rcall, rcond, raddr, rnullc;
static const int32_t k7 = 7;
static const int32_t *kp = &k7;

static void link(uint8_t n)
{
    pool[n].next = &pool[n + 1];
    pool[n - 1].next = 0;
}

static int32_t *second(void) { return &garr[1]; }
static int32_t *orfirst(int32_t *p) { return p ? p : &garr[0]; }

int main(void)
{
    link(2);
    rlink = (pool[2].next == &pool[3]) + 2 * (pool[1].next == 0);
    pool[4].next = &pool[5];
    pool[5].next = 0;
    rmember = (pool[4].next == &pool[5]) + 2 * (pool[5].next == &pool[4]) + 4 * (pool[5].next == 0);
    {
        int32_t *p = &g5;
        int32_t **pp = &p;
        *pp = 0;
        rnull = (p == 0);
    }
    {
        int32_t **pp = &lp;
        *pp = second();
        rcall = (lp == &garr[1]);
    }
    rcond = (orfirst(0) == &garr[0]) + 2 * (orfirst(&garr[1]) == &garr[1]);
    {
        int32_t l2;
        l2 = 1;
        raddr = (&l2 == &g4) + 2 * (l2 == 1);
    }
    {
        const int32_t *arr[2];
        const int32_t **pp = &kp;
        arr[1] = &g5;
        rnullc = (uint16_t)**pp;
        arr[0] = (*pp = 0);
        rnullc += 16 * (kp == 0) + 32 * (arr[0] == 0) + 64 * (*arr[1] == 5);
        kp = &k7;
        *pp = 0;
        rnullc += 128 * (kp == 0);
    }
    STOP();
}

/* Static pointers to elements of tables of pointers of two dimensions:
   the element's offset is the row's and the column's, each counting the
   size the pointer analysis gives the table's pointers; the table's
   elements volatile, the table itself volatile, a constant table, and a
   table of one element.  Each pointer is read and stored through.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=-mstack=reentrant %s
RESULT: r vals
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r;
volatile int32_t vals[6];
int32_t a = 1, b = 2, c = 3;
uint32_t w[2] = {40, 50};
int64_t q = 7;

static int32_t *tab[4][3] = {{&a, &a, 0}, {&a, &b, 0}, {&b, &c, &a}, {&c, &c, 0}};
static int32_t **volatile pt = &tab[3][2];
static int32_t **const pk = &tab[2][1];
static int32_t *volatile vt[2][2] = {{&a, &b}, {&c, &a}};
static int32_t *volatile *pv = &vt[1][0];
static uint32_t *volatile one[1][1] = {{&w[1]}};
static uint32_t *volatile *volatile po = &one[0][0];
static volatile int64_t *volatile vq[3][2] = {{&q, &q}, {&q, &q}, {&q, &q}};
static volatile int64_t *volatile *const volatile pq = &vq[2][1];
static int32_t *const ct[2][3] = {{&a, &b, &c}, {&c, &b, &a}};
static int32_t *const *pc = &ct[1][2];

int main(void) {
  uint16_t bits = 0;
  bits |= (pt == &tab[3][2]) << 0;
  bits |= (pk == &tab[2][1]) << 1;
  bits |= (pv == &vt[1][0]) << 2;
  bits |= (po == &one[0][0]) << 3;
  bits |= (pq == &vq[2][1]) << 4;
  bits |= (pc == &ct[1][2]) << 5;
  *pt = &b;
  **pk += 10;
  **pv = 30;
  **po += 5;
  **pq += 1;
  **pc += 100;
  vals[0] = *tab[3][2];
  vals[1] = a;
  vals[2] = b;
  vals[3] = c;
  vals[4] = (int32_t)w[1];
  vals[5] = (int32_t)q;
  r = bits;
  STOP();
}

/* Structures and unions by value: assignment between named structures and
   through pointers, copies of a structure returned by a call and of one
   reached through a pointer, structures passed and returned by value,
   members through pointers, and unions read through another member.
RUN: %runc-2a08 %s
RUN: %runc-zv8cc %s
RESULT: a b c arr out res un
*/
#include <stdint.h>

struct pt {
  uint8_t x;
  int16_t y;
  uint32_t z;
};
struct small {
  uint8_t a, b;
};
union u {
  uint32_t l;
  uint16_t w[2];
  uint8_t b[4];
};

volatile struct pt a, b;
volatile struct pt c;
volatile struct pt arr[3];
volatile union u un;
volatile uint32_t out[6];
volatile uint8_t res[6];

static void setp(struct pt *p, uint8_t x, int16_t y) {
  p->x = x;
  p->y = y;
  p->z = (uint32_t)y * 3u;
}

static struct pt make(uint8_t x) {
  struct pt r;
  r.x = x;
  r.y = -x;
  r.z = x * 100ul;
  return r;
}

static uint16_t sum(struct pt p) { return p.x + p.y + (uint16_t)p.z; }

static struct small swap(struct small s) {
  struct small r;
  r.a = s.b;
  r.b = s.a;
  return r;
}

int main(void) {
  struct pt l;
  struct small s, t;
  setp(&l, 3, 400);
  a = l;
  b = a;
  b.x++;
  arr[1] = b;
  arr[2] = make(7);
  c = make(9);
  out[0] = sum(l);
  out[1] = sum(arr[2]);
  un.l = 0x11223344ul;
  out[2] = un.w[1];
  out[3] = un.b[0];
  un.b[3] = 0x99;
  s.a = 1;
  s.b = 2;
  t = swap(s);
  res[0] = t.a;
  res[1] = t.b;
  {
    volatile struct pt *q = &arr[0];
    q->x = 5;
    q->y = -6;
    q->z = 77;
    q++;
    res[2] = q->x;
    out[4] = q->z;
    out[5] = (q - 1)->y;
    *q = c;
    l = *(q + 1);
    res[3] = l.x;
  }
  return 0;
}

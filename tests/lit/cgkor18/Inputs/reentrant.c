/* Recursion on the software stack: every call has its own frame. */
volatile unsigned int sumto @ 0x100;
volatile unsigned char depth @ 0x102;
volatile unsigned int fibs @ 0x104;

unsigned int sum(unsigned int n) {
  unsigned int rest;
  if (n == 0) return 0;
  rest = sum(n - 1);
  /* n is read after the recursive call, so each level needs its own copy; sum(20) gives 210. */
  rest = rest + n;
  return rest;
}

unsigned char down(unsigned char k) {
  if (k == 0) return 0;
  return down(k - 1) + 1;
}

unsigned int fib(unsigned int n) {
  unsigned int a;
  unsigned int b;
  if (n < 2) return n;
  a = fib(n - 1);
  /* a must survive this second call, which runs the same function again; fib(10) gives 55. */
  b = fib(n - 2);
  a = a + b;
  return a;
}

int main(void) {
  sumto = sum(20);
  depth = down(9);
  fibs = fib(10);
  return 0;
}

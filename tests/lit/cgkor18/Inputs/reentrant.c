/* Recursion on the software stack: every call has its own frame. */
unsigned int sumto;
unsigned char depth;
unsigned int fibs;

unsigned int sum(unsigned int n) {
  unsigned int rest;
  if (n == 0) return 0;
  rest = sum(n - 1);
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

/* Computes a factorial by recursion, so r ends as 120. */
volatile int r;
int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
int main(void) {
  r = fact(5);
  return 0;
}

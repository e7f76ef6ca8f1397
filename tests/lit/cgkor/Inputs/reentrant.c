/* Calls a function marked __reentrant, so r ends as 10. */
volatile int r;
__reentrant int twice(int n) { return n + n; }
int main(void) {
  r = twice(5);
  return 0;
}

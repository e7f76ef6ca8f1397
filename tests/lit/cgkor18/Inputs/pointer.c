/* Two functions reached through one pointer, one of which calls the other:
   they share their parameters, which the call corrupts. */
volatile int out;
int inc(int x) { return x + 1; }
int twice(int x) { return inc(x) * 2; }
int (*op)(int);
void main(void) {
  op = out ? twice : inc;
  out = op(out);
}

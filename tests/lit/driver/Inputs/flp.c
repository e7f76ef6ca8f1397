/* Function-level profiling: every function calls the profiler's markers,
   which change nothing, so the program computes what it computes without
   them. */
volatile unsigned char calls;
volatile unsigned int total;
unsigned int twice(unsigned int v) {
  calls++;
  return v + v;
}
int main(void) {
  unsigned char i;
  for (i = 1; i <= 10; i++) total += twice(i);
  for (;;)
    ;
}

/* Function-level profiling: every function calls the profiling routines
   at its entry and exit, with the interrupts that could enter profiled
   code held off around each call. */
volatile unsigned char out;
void twice(unsigned char v) { out = v + v; }
void __interrupt(low_priority) lo(void) { out = 1; }
void __interrupt(high_priority) hi(void) { out = 2; }
int main(void) {
  twice(3);
  return 0;
}

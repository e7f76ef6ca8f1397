/* A reentrant function whose frame is beyond the reach of FSR1. */
volatile unsigned char out @ 0x100;
unsigned char big(unsigned char k) {
  unsigned char buf[200];
  buf[k] = k;
  return buf[k];
}
int main(void) {
  out = big(3);
  return 0;
}

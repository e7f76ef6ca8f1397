/* A floating-point multiply-add loop: eight steps of acc = acc * x + y
   (24-bit floats, the default size). */
volatile float x = 1.25, y = 0.5;
volatile float result;
void main(void) {
  float acc = 1.0;
  unsigned char i;
  for (i = 0; i < 8; i++) acc = acc * x + y;
  result = acc;
  for (;;) continue; /* where the simulator stops */
}

/* A parameter that arrives in W is stored to its frame slot on entry
   only when the value it arrives with is read: fresh() sets its
   parameter before any read, loop() reads it. */
unsigned char g, h;
unsigned char fresh(unsigned char c) {
  c = g + 1;
  h = c;
  return c;
}
unsigned char loop(unsigned char c) {
  while (c < 10)
    c += 3;
  return c;
}
int main(void) {
  g = fresh(3) + loop(1);
  for (;;)
    ;
}

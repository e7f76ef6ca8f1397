/* Stores into objects that nothing reads: the optimiser removes the
   objects, and the statements that stored into them keep only what else
   they do.  Nothing is left of the count (759); the call in the value of
   the other store stays (760). */
unsigned char g, h;
unsigned char count, last;
unsigned char f(void) { return ++h; }
void some(unsigned char c) {
  count++;
  last = g + f();
  g = c;
}
int main(void) {
  some(1);
  for (;;)
    ;
}

/* Gives a float its value statically and stores a negative double at run time. */
volatile float f = 1.5;
volatile double g;
int main(void) {
  g = -2.5;
  return 0;
}

/* Floats of both sizes in one program (--double=32 with 24-bit floats):
   a double narrowed to a float (rounded to nearest), a float widened to a
   double, and a sum of the two computed as a double.
RUN: %runc-2a08 --driver-option=--double=32 %s
RESULT: nf:f24 wd:f32 mix:f32 up:f24 down:f24
*/
double d, e = 2.0000001;
float f;
volatile float nf, up, down;
volatile double wd, mix;

int main(void) {
  d = 1.0 / 3.0;
  f = -2.75;
  nf = d;
  wd = f;
  mix = f + d;
  up = e;
  down = -e;
  return 0;
}

/* Objects in named storage sections: an initialised one, whose image the
   start-up code copies from program memory, and a cleared one. */
__section("mysec") int tab = 5;
__section("mybss") unsigned char buf[4];
volatile unsigned char out;
void main(void) {
  buf[1] = 2;
  out = tab + buf[1];
}

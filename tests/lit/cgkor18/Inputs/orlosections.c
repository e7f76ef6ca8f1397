/* Section pragmas of the older ORLO compiler: absolute udata, idata,
   romdata and code sections, one with the overlay attribute (accepted and
   ignored), and objects and functions outside any section. */
#pragma udata gpr = 0x200
unsigned char counter;
unsigned int total;
#pragma udata
#pragma udata overlay scratch = 0x280
unsigned char spare;
#pragma udata
#pragma idata table = 0x240
unsigned char seeds[3] = {1, 2, 3};
#pragma idata
unsigned char plain;
#pragma romdata consts = 0x2800
rom unsigned char message[4] = {7, 8, 9, 10};
#pragma romdata
#pragma code fast = 0x2000
void bump(void) {
  counter++;
  spare = 4;
  total += seeds[1];
}
#pragma code
void main(void) {
  bump();
  plain = counter + message[2];
}

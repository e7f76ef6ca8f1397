/* The second file starts with no section current: the idata pragma here
   makes a set of sections in which the first file's udata section has no
   part, so the uninitialised object stays out of it. */
extern unsigned char first;
extern near unsigned char quick;
#pragma idata tab2 = 0x260
unsigned char second;
void main(void) {
  first = 1;
  quick = 2;
  second = 3;
}

/* What stays out of the sections: a bit object under a udata section, and
   a function under a code section that is neither absolute nor named by
   the chip option "sec=". */
#pragma udata gpr = 0x200
__bit flag;
unsigned char inside;
#pragma udata
#pragma code plaincode
void g(void) {
  flag = 1;
  inside = 2;
}
#pragma code
void main(void) { g(); }

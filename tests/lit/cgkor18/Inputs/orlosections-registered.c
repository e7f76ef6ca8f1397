/* Sections named by the chip option "sec=": a udata section in a class of
   its own and a code section in the code class. */
#pragma udata myram
unsigned char a1, a2;
#pragma udata
#pragma code mycode
void f(void) {
  a1 = 5;
  a2 = a1 + 1;
}
#pragma code
void main(void) { f(); }

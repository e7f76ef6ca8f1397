/* Inline assembly written for the older compiler names a C object by its
   plain name. */
unsigned char count;
void main(void) {
  _asm
    movlw 5
    movwf count
  _endasm
}

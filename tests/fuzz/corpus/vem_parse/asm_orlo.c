

/*
 * Uses _asm blocks, one with the closing word buried inside an identifier.
 */
# 1 "orlo.c"
void f(void)
{
_asm
movlw 5
movwf my_endasm_x _endasm
_asm clrf 3 _endasm
}

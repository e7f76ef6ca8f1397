

# 1 "asm.c"
int x;
asm("nop");
void f(void)
{
asm("movlw 5");
asm("movwf %0" : "=r" (x) : [in] "r" (x) : "w", "status");
__builtin_enum_label("L", 3);
x = __builtin_unique_id("U", 7);
if (x)
int g(void) { return 1; }

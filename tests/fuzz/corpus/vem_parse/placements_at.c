

/*
 * Places objects at fixed addresses, names bits within them and adds interrupt and using
 * qualifiers.
 */
# 1 "at.c"
unsigned char flags @ 0x20;
bit b @ flags ^ 3;
bit big @ flags ^ 16;
int port @ 0x80;
void isr(void) interrupt 2 { }
void bank(void) using 4 { }
int place __attribute__((address(0x100)));

/*
 * Sets configuration both by named settings and by a whole byte, around an empty main.
 */
#pragma config WDT = ON, WDTPS = 32
#pragma config CONFIG5L = 0x05
int main(void) { return 0; }

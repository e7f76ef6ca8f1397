/* One section name for two different sections. */
#pragma udata gpr = 0x200
unsigned char counter;
#pragma udata gpr = 0x300
unsigned char other;

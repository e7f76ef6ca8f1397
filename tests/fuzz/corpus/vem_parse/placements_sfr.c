

/*
 * Declares registers and bits by address, including bit 9, beyond a byte.
 */
# 1 "sfr.c"
sfr PA = 0x90;
sfr16 T = 0xFF;
sbit B1 = 0x22 ^ 5;
sbit B2 = 0x90 ^ 2;
sbit B3 = 0x91 ^ 2;
sbit B4 = 0x90 ^ 9;

/* __eewrite.c: eeprom_write, stores a byte in data EEPROM.  Linked when a
   program calls it without defining it; the access itself is that of the
   eeprom-qualified objects (__eeprom.c). */
#include "__eeregs.h"

extern unsigned char __ctoee(__eeaddr address, unsigned char value);

void eeprom_write(__eeaddr address, unsigned char value) { (void)__ctoee(address, value); }

/* __eeread.c: eeprom_read, the byte of data EEPROM at an address.  Linked
   when a program calls it without defining it; the access itself is that
   of the eeprom-qualified objects (__eeprom.c). */
#include "__eeregs.h"

extern unsigned char __eetoc(__eeaddr address);

unsigned char eeprom_read(__eeaddr address) { return __eetoc(address); }

/* __eeregs.h: the data EEPROM registers of the mid-range cores, for the
   EEPROM support routines.  The driver predefines the core (_KOR14,
   _KOR14E, _KOR14EX) and __DATABANK, the bank of the registers; their
   places inside the banks are those of each core:

     enhanced mid-range   EEADRL, EEADRH, EEDATL, EEDATH, EECON1, EECON2
                          at offsets 0x11 to 0x16 of bank __DATABANK
     mid-range, bank 0    EEDATA 0x08, EEADR 0x09; EECON1 0x88, EECON2 0x89
     mid-range, others    EEDATA and EEADR at offsets 0x0C and 0x0D of bank
                          __DATABANK, EECON1 and EECON2 at the same offsets
                          of the bank after it

   EECON1 holds the read (bit 0), write (bit 1) and write-enable (bit 2)
   controls; on the cores that reach program memory through the same
   registers, bits 6 (configuration space) and 7 (program memory) must be
   clear for data EEPROM. */
#ifndef __ZV_EEREGS_H
#define __ZV_EEREGS_H

#define __EE_BANK(offset) ((__DATABANK)*0x80 + (offset))

#if defined(_KOR14E) || defined(_KOR14EX)
extern volatile unsigned char __ee_adr @__EE_BANK(0x11);
extern volatile unsigned char __ee_adrh @__EE_BANK(0x12);
extern volatile unsigned char __ee_dat @__EE_BANK(0x13);
extern volatile unsigned char __ee_con1 @__EE_BANK(0x15);
extern volatile unsigned char __ee_con2 @__EE_BANK(0x16);
#define __EE_HAS_ADRH 1
#elif defined(_KOR14) && __DATABANK == 0
extern volatile unsigned char __ee_dat @0x08;
extern volatile unsigned char __ee_adr @0x09;
extern volatile unsigned char __ee_con1 @0x88;
extern volatile unsigned char __ee_con2 @0x89;
#elif defined(_KOR14)
extern volatile unsigned char __ee_dat @__EE_BANK(0x0C);
extern volatile unsigned char __ee_adr @__EE_BANK(0x0D);
extern volatile unsigned char __ee_adrh @__EE_BANK(0x0F);
extern volatile unsigned char __ee_con1 @__EE_BANK(0x8C);
extern volatile unsigned char __ee_con2 @__EE_BANK(0x8D);
#define __EE_HAS_ADRH 1
#else
#error "__eeregs.h: the selected device has no data EEPROM registers"
#endif

/* INTCON, at the same address in every bank of every mid-range core. */
extern volatile unsigned char __ee_intcon @0x0B;

#define __EE_RD 0x01
#define __EE_WR 0x02
#define __EE_WREN 0x04
#define __EE_DATA_ONLY 0x3F /* clears the configuration and program memory selects */
#define __EE_GIE 0x80

/* An EEPROM address: a byte while the EEPROM holds at most 256 bytes. */
#if _EEPROMSIZE > 256
typedef unsigned int __eeaddr;
#else
typedef unsigned char __eeaddr;
#endif

#endif

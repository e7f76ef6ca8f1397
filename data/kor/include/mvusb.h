/* mvusb.h: the access table of the USB descriptors that the driver
   generates from a ".usb" description.

   For each device DEVICE of the description the generated source defines

       USB_CONST USB_descriptor_table DEVICE_table;

   whose members lead to the standard descriptors: `device` to the device
   descriptor; `configurations[i]` to the configuration descriptor of
   configuration i + 1, followed by its interface, endpoint and functional
   descriptors, `conf_sizes[i]` bytes in all; `strings[i]` to string
   descriptor i (0 holds the language ids).  When the description gives no
   serial number the last entry of `strings` is 0: the firmware supplies
   that string itself.  `conf_cnt` and `string_cnt` count the entries.

   USB_CONST is const unless it is defined before this header is
   included. */
#ifndef MVUSB_H
#define MVUSB_H

#ifndef USB_CONST
#define USB_CONST const
#endif

typedef struct
{
	USB_CONST unsigned char *		device,
				* USB_CONST *	configurations,
				* USB_CONST *	strings;
	USB_CONST unsigned short *		conf_sizes;
	unsigned char				conf_cnt, string_cnt;
}	USB_descriptor_table;

#endif

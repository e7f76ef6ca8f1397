/* The firmware side of a USB description: it reads the descriptors of
   widget.usb through the access table and keeps copies where the test can
   look at them. */
#include <mvusb.h>
extern USB_CONST USB_descriptor_table mydev_table;
volatile unsigned char dev[18], conf[41], str[11];
volatile unsigned char cnt[2];
volatile unsigned short size0;
static void copy(volatile unsigned char *to, const unsigned char *from, unsigned char n)
{
  while (n--)
    *to++ = *from++;
}
int main(void)
{
  const unsigned char *const *list;
  copy(dev, mydev_table.device, 18);
  list = mydev_table.configurations;
  copy(conf, list[0], 41);
  {
    const unsigned short *sizes = mydev_table.conf_sizes;
    size0 = sizes[0];
  }
  list = mydev_table.strings;
  copy(str, list[1], 10);
  str[10] = list[4] == 0;
  cnt[0] = mydev_table.conf_cnt;
  cnt[1] = mydev_table.string_cnt;
  for (;;)
    ;
}

// usbconfig: the USB descriptor generator.
//
// A ".usb" source describes one or more USB devices, one keyword a line
// (DEVICE ... ENDDEVICE with CONFIG, INTERFACE, ENDPOINT and DFU_FUNCTION
// blocks inside).  usbconfig_write reads the description and writes a C
// source that holds, per device, the standard descriptors (device,
// configuration, interface, endpoint, string and the DFU functional
// descriptor) in one byte array and the access tables of <mvusb.h>
// (`<device>_table`), which the firmware's USB stack indexes.  The driver
// compiles that C source in place of the description.
#ifndef ZV_DRIVER_USBCONFIG_H
#define ZV_DRIVER_USBCONFIG_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Numbers keep the value read (a description error keeps it too); the
// writer puts each into its descriptor field as the format gives it.
struct UsbEndpoint {
  uint32_t number = 0;
  uint8_t direction = 0;  // 0x80 in, 0 out
  uint8_t type = 0;       // 0 control, 1 isochronous, 2 bulk, 3 interrupt
  uint32_t packetSize = 0;
  uint32_t interval = 0;
};

// The DFU functional descriptor: length 9, type 0x21, then attributes,
// detach timeout, transfer size and version (16-bit fields little-endian).
struct UsbFunction {
  uint8_t length = 9;
  uint8_t type = 0x21;
  uint8_t data[7] = {};
};

struct UsbInterface {
  uint32_t number = 0;  // counted over the whole device
  uint32_t cls = 0, subclass = 0, protocol = 0;
  uint32_t nameIndex = 0;
  std::vector<UsbEndpoint> endpoints;
  std::vector<UsbFunction> functions;
};

struct UsbConfig {
  std::vector<UsbInterface> interfaces;
  uint8_t attributes = 0x80;  // 0x40 self powered, 0x20 remote wakeup
  uint32_t maxPower = 0;      // units of 2 mA
  uint32_t value = 0;         // 1, 2, ... within the device
  uint32_t nameIndex = 0;
  uint32_t totalLength = 9;
  uint64_t offset = 0;  // of its descriptor in the device's data array
};

struct UsbDevice {
  std::string name;
  uint32_t cls = 0, subclass = 0, protocol = 0;
  uint32_t packetSize = 64;
  uint16_t usbVersion = 0;  // major in the high byte, minor in the low
  uint16_t vendor = 0, product = 0, release = 0;
  uint32_t manufacturerIndex = 0, productIndex = 0, serialIndex = 0;  // 0: none
  std::vector<UsbConfig> configs;
  std::vector<std::string> strings;  // each text once, indexed from 1
  uint32_t nextInterface = 0;
};

// The run-wide state of one description file.
struct UsbConfigState {
  std::vector<UsbDevice> devices;
  size_t current = 0;         // index of the device being parsed
  std::string defaultSerial;  // the last SERIAL line outside a device block
  bool hasDefaultSerial = false;
  FILE *in = nullptr;
  std::string fileName;
  int line = 0;
  std::string keyword, value;  // of the line usb_next_line read
};
extern UsbConfigState usbconfig;

// Parses the description, then writes the C file; false only when one of
// the files cannot be opened (error 140).  Errors in the description are
// reported and the file is still written.
bool usbconfig_write(const char *description, const char *output);
// Parses one DEVICE block: 1 at ENDDEVICE, 0 at the end of the file.
int usbconfig_parse(const char *name);
// Reads the next line with a keyword: 0 at the end of the file.
int usb_next_line(void);
// The text's index (from 1) in the current device's strings; a new text is
// appended.
uint32_t usb_string_index(const std::string &text);

#endif

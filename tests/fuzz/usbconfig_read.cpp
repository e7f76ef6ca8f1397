// Fuzz target of the USB descriptor generator: the input is a description,
// read and written out as the C source of its descriptors.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzfile.h"
#include "usbconfig.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  stderr = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = fuzz_private_path("zvfuzzusb"),
                           out = fuzz_private_path("zvfuzzusb");
  if (!fuzz_write_input(in, data, size)) return 0;
  fuzz_quiet_messages();
  try {
    usbconfig_write(in.c_str(), out.c_str());
  } catch (const FuzzFatalEnd &) {}
  return 0;
}

// devlist: the installed programs a front end starts, and the lists of
// supported devices that -mprint-devices, --target-help and the self tests
// print or use.
//
// The list comes from "deviceSupport.xml" in the version's bin directory,
// which the build writes from the chip information files of the device
// families the installation builds.  When that file is missing or cannot be
// read, the installed drivers are asked instead: each legacy driver for its
// chip names (--chipinforaw), the ZEP driver for the names of its target
// help.
#ifndef ZV_DEVLIST_H
#define ZV_DEVLIST_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The programs getDriverPath finds.
enum : int {
  DRIVER_ZEP = 1,       // the ZEP family's driver, zep/bin/zep-gcc
  DRIVER_MIDRANGE = 2,  // kor/bin/korc
  DRIVER_KOR18 = 3,     // kor/bin/korc18
  DRIVER_ZV8 = 4,       // kor/bin/zv8
  DRIVER_KORAS = 7,     // kor-as/bin/kor-as
};

// The full path of an installed program (interned), or null when it is not
// installed.  The KOR programs may also be installed as their debug builds,
// named with a "d" after the name.
const char *getDriverPath(int program);

using DeviceList = std::vector<std::string>;

// How reading "deviceSupport.xml" went.
enum class DeviceXml { Read, Missing, Unreadable };

// Appends the devices of a device-support file to `out`: the value of every
// attribute of every element two levels below the root, in document order,
// lower-cased.
DeviceXml devices_fromXml(const char *path, DeviceList &out);

// Appends the chip names of a legacy driver's --chipinforaw output: each
// line cut at its last ":", lower-cased.
void devices_fromChipinfo(FILE *in, DeviceList &out);

// Appends the device names of the ZEP driver's --target-help output: the
// words of the lines after the one beginning "Known MCU names", up to the
// one beginning "Linker", lower-cased; the core name "zep1" is no device.
void devices_fromZepHelp(FILE *in, DeviceList &out);

// The device lists of the installed drivers, in the order mid-range
// driver, KOR18 driver, ZEP driver; a driver that is missing or cannot be
// run adds nothing.  Their standard error goes to a temporary file.
DeviceList getDeviceListFromDrivers(void);

// The supported devices: those of "deviceSupport.xml" or, with a warning
// when it is missing or unreadable, those of the drivers; none when neither
// gave a list.
std::optional<DeviceList> getSupportedDeviceList(void);

// Prints the list one name a line, or four a line (each "%20s ").
void print_device_list(FILE *out, const DeviceList &devices, bool fourPerLine);

// Copies the target options of the ZEP driver's --target-help output: the
// lines after each line beginning "The following", up to one beginning
// "Assembler", under a heading of their own.
void print_zep_target_options(FILE *in, FILE *out);

// The --target-help page: the KOR target options, the ZEP driver's own
// target options when it is installed, and the known devices.  Ends the
// run with status 0.
[[noreturn]] void print_target_help(void);

// -mprint-devices: the supported devices, one a line.  Ends the run with
// status 0.
[[noreturn]] void print_supported_devices(void);

#endif

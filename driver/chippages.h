// chippages: the device lists of --chipinfo and --chipinfohtml, and the
// device pages of --chipinfohtml: "kor18_chipinfo.html" links every listed
// device to its page "chips/<device>.html", which shows how its
// configuration words are set with #pragma config, their settings and
// values, and its interrupt sources.  Every text taken from the device
// files is escaped on the pages.
#ifndef ZV_DRIVER_CHIPPAGES_H
#define ZV_DRIVER_CHIPPAGES_H

#include <string>

struct chip_info;

// The device list (in HTML mode also the list page and the device pages);
// the banner comes first.
void chip_lists(bool html);
// Callbacks of chipinfo_foreach: one device of the list, and one device's
// page (HTML mode only).
int chip_list_page(void *ignored, chip_info *chip);
int chip_page(void *ignored, chip_info *chip);
// The configuration part of a device page from the configuration data
// loaded now: the #pragma config examples, the ID-location examples and the settings
// tables.  The page is open.
void chip_page_config(const chip_info *chip);
// The file name of a device's page below "chips": the lower-case name,
// with every character other than a letter, a digit, "-" and "_" as "_".
std::string chip_page_name(const chip_info *chip);
// Forgets the run's state.  For tests.
void chippages_reset(void);

#endif

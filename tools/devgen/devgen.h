// Device files generated from the chip information at build time.
//
// For every device of a chip information file the build writes, below the
// installation's include directory:
//
//   proc/<alias>.cgen.inc  the assembly include that generated code and the
//                          driver's start-up source name: one "equ" line per
//                          register name, register-pair name and bit field
//   proc/<device>.h        the C declarations of the device's special
//                          function registers and their bit fields
//   zv.h                   the device header users include: it selects
//                          proc/<device>.h by the device macro the driver
//                          defines (__18F2A64 for the 18F2A64)
//   zv.inc                 the same for preprocessed assembly sources: it
//                          selects proc/<alias>.cgen.inc
//
// and, in the version's bin directory, the list of the devices the
// installation builds that the front ends read:
//
//   deviceSupport.xml      one element per device family, holding one
//                          element per device whose only attribute is the
//                          device's name
//
// The model is read through the device model's register tables (sfr.h), so
// aliases, joined registers and field owners are those every tool sees.
#ifndef ZV_DEVGEN_H
#define ZV_DEVGEN_H

#include <cstdint>
#include <string>
#include <vector>

struct chip_info;

// One named bit field of a register.
struct DevField {
  std::string name;
  uint32_t position = 0;
  uint32_t width = 0;
};

// One register name of the device, in the order of the chip information
// file.  Aliases of a register are entries of their own with the same
// address and fields.
struct DevRegister {
  std::string name;
  uint32_t address = 0;
  uint32_t width = 0;
  std::vector<DevField> fields;  // in the order of the file
};

struct DevModel {
  std::string chip;     // the device name as listed ("18F2A64")
  bool kor18 = false;   // a KOR18 device (askor18's language), else a baseline or mid-range one
  std::string header;   // lower-case device name: the C header's base name
  std::string cgenInc;  // lower-case ALIAS, or the device name: the include's base name
  std::vector<DevRegister> registers;
};

// The model of a loaded device.
DevModel devgen_model(chip_info *ci);

// The text of proc/<alias>.cgen.inc.  A name that the device's assembler
// reads as a keyword (fsr0 on the enhanced mid-range core) is left out with
// a comment: it could be neither defined nor used as a symbol.
std::string devgen_cgenInc(const DevModel &model);

// The text of proc/<device>.h.
std::string devgen_cHeader(const DevModel &model);

// The text of zv.h for the devices, in the order given.
std::string devgen_selector(const std::vector<DevModel> &models);

// The text of zv.inc for the devices, in the order given.
std::string devgen_asmSelector(const std::vector<DevModel> &models);

// A device family of deviceSupport.xml: its name and its devices' names,
// in the order of its chip information file.
struct DevFamily {
  std::string name;
  std::vector<std::string> devices;
};

// How the build names a family of the list: "NAME" lists every device of
// the family's chip information file, "NAME:CORE" only the devices of
// that core ("KOR14": the plain mid-range core), so that a family joins
// the list core by core as the code generators learn them.
struct DevFamilySpec {
  std::string name;
  std::string core;  // empty: every device
};
DevFamilySpec devgen_familySpec(const std::string &text);

// Whether a device belongs to the list of a family spec; false for a core
// the generator does not know.
bool devgen_listed(const DevFamilySpec &spec, const chip_info *ci);

// The document of deviceSupport.xml; the caller frees it
// (uxml_freeDocument).
struct uxml_element;
uxml_element *devgen_deviceSupport(const std::vector<DevFamily> &families);

// The text of an XML document as the support library's writer writes it;
// false when it could not be written.
bool devgen_xmlText(const uxml_element *document, std::string &text);

// Writes `text` to `path` unless the file holds it already (so that its
// time stamp stays); false, with a line on standard error, when it cannot
// be written.
bool devgen_writeIfChanged(const std::string &path, const std::string &text);

#endif

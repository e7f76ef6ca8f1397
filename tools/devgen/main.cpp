// devgen: writes the device files of chip information files into an
// include directory (see devgen.h).  Run by the build:
//
//   devgen <family root> <chip information file name>[,<file name>...]
//          <include directory> [<family>[,<family>...] <device list>]
//
// The family root is the directory whose "dat" folder holds the files (the
// data folder of the source tree).  The selectors zv.h and zv.inc cover the
// devices of every file, in the order of the files.  With families and a
// path it also writes the device list deviceSupport.xml there: the k-th
// family names the devices of the k-th file that the list holds, in the
// order of the file ("KOR18" all of them, "KOR:KOR14" those of one core,
// see devgen_familySpec); a file without a family, or with an empty one,
// is not listed.  A file whose text is unchanged is not
// written again, so that its time stamp stays.  Exit status 0 on success,
// 1 when a file cannot be written; a device file that cannot be read ends
// the run with the device model's fatal message.
#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "devgen.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"
#include "uxml2.h"

namespace {

std::vector<std::string> deviceNames;  // of the file being read
// The devices read, kept for the whole run as every program keeps its data
// (in storage that lives on after the exit handlers).
std::vector<chip_info *> &devices = *new std::vector<chip_info *>;

int collect(void *, chip_info *ci) {
  deviceNames.push_back(ci->c_name);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  alert_setComponent("devgen");
  if (argc != 4 && argc != 6) {
    std::fprintf(
        stderr,
        "usage: devgen <family root> <chip information file>[,<file>...] <include directory> "
        "[<family>[,<family>...] <device list>]\n");
    return 1;
  }
  if (reg_set_path(REG_DAT, argv[1]) != 1) {
    std::fprintf(stderr, "devgen: %s is not a directory\n", argv[1]);
    return 1;
  }
  std::vector<std::string> files;
  for (std::string names = argv[2];;) {
    size_t comma = names.find(',');
    files.push_back(names.substr(0, comma));
    if (comma == std::string::npos) break;
    names.erase(0, comma + 1);
  }
  std::string include = argv[3];
  std::string proc = include + "/proc";
  if (osdep_mkdirs(proc.c_str()) != 0) {
    std::fprintf(stderr, "devgen: cannot make %s\n", proc.c_str());
    return 1;
  }

  // The families of the device list, one per file in the order of the
  // files.
  std::vector<DevFamilySpec> specs;
  if (argc == 6)
    for (std::string names = argv[4];;) {
      size_t comma = names.find(',');
      specs.push_back(devgen_familySpec(names.substr(0, comma)));
      if (comma == std::string::npos) break;
      names.erase(0, comma + 1);
    }

  std::vector<DevModel> models;
  std::vector<DevFamily> families;
  bool ok = true;
  for (size_t k = 0; k < files.size(); ++k) {
    const char *ini = reg_mkpath(REG_DAT, files[k].c_str());
    // Each file holds the devices of one family.
    chip_forgetFamily();
    deviceNames.clear();
    chipinfo_foreach(ini, nullptr, collect);
    DevFamily *family = nullptr;
    if (k < specs.size() && !specs[k].name.empty()) {
      families.push_back({specs[k].name, {}});
      family = &families.back();
    }
    for (const std::string &name : deviceNames) {
      chip_info *ci = chipinfo_load_chip(ini, name.c_str());
      devices.push_back(ci);
      if (family != nullptr && devgen_listed(specs[k], ci)) family->devices.push_back(name);
      DevModel model = devgen_model(ci);
      ok = devgen_writeIfChanged(proc + "/" + model.header + ".h", devgen_cHeader(model)) && ok;
      ok = devgen_writeIfChanged(proc + "/" + model.cgenInc + ".cgen.inc", devgen_cgenInc(model)) &&
           ok;
      models.push_back(std::move(model));
    }
  }
  ok = devgen_writeIfChanged(include + "/zv.h", devgen_selector(models)) && ok;
  ok = devgen_writeIfChanged(include + "/zv.inc", devgen_asmSelector(models)) && ok;
  if (argc == 6) {
    uxml_element *list = devgen_deviceSupport(families);
    std::string text;
    ok = devgen_xmlText(list, text) && devgen_writeIfChanged(argv[5], text) && ok;
    uxml_freeDocument(list);
  }
  return ok ? 0 : 1;
}

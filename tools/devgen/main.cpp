// devgen: writes the device files of one chip information file into an
// include directory (see devgen.h).  Run by the build:
//
//   devgen <family root> <chip information file name> <include directory>
//
// The family root is the directory whose "dat" folder holds the file (the
// data folder of the source tree).  A file whose text is unchanged is not
// written again, so that its time stamp stays.  Exit status 0 on success,
// 1 when a file cannot be written; a device file that cannot be read ends
// the run with the device model's fatal message.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "devgen.h"
#include "osdep.h"
#include "registry.h"
#include "stringcache.h"

namespace {

std::vector<std::string> deviceNames;
// The devices read, kept for the whole run as every program keeps its data
// (in storage that lives on after the exit handlers).
std::vector<chip_info *> &devices = *new std::vector<chip_info *>;

int collect(void *, chip_info *ci) {
  deviceNames.push_back(ci->c_name);
  return 0;
}

bool writeIfChanged(const std::string &path, const std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream old;
    old << in.rdbuf();
    if (old.str() == text) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "devgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  alert_setComponent("devgen");
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: devgen <family root> <chip information file> <include directory>\n");
    return 1;
  }
  if (reg_set_path(REG_DAT, argv[1]) != 1) {
    std::fprintf(stderr, "devgen: %s is not a directory\n", argv[1]);
    return 1;
  }
  const char *ini = reg_mkpath(REG_DAT, argv[2]);
  std::string include = argv[3];
  std::string proc = include + "/proc";
  if (osdep_mkdirs(proc.c_str()) != 0) {
    std::fprintf(stderr, "devgen: cannot make %s\n", proc.c_str());
    return 1;
  }

  chipinfo_foreach(ini, nullptr, collect);
  std::vector<DevModel> models;
  bool ok = true;
  for (const std::string &name : deviceNames) {
    chip_info *ci = chipinfo_load_chip(ini, name.c_str());
    devices.push_back(ci);
    DevModel model = devgen_model(ci);
    ok = writeIfChanged(proc + "/" + model.header + ".h", devgen_cHeader(model)) && ok;
    ok = writeIfChanged(proc + "/" + model.cgenInc + ".cgen.inc", devgen_cgenInc(model)) && ok;
    models.push_back(std::move(model));
  }
  ok = writeIfChanged(include + "/zv.h", devgen_selector(models)) && ok;
  return ok ? 0 : 1;
}

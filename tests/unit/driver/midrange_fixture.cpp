// The mid-range target's part of the driver fixture, and the helpers of
// the mid-range driver's tests.
#include "midrange_fixture.h"

#include "arglist.h"
#include "codegen.h"
#include "driver.h"
#include "driver_fixture.h"
#include "lists.h"
#include "llist.h"
#include "midrange.h"
#include "test_support.h"

#include <unistd.h>

#include <algorithm>

void releaseTargetState() {}

void resetTargetState() {
  midrange_reset();
  codegen_reset();
}

namespace {

// Chips of the family with what no installed device has: a mid-range chip
// without common RAM, configuration words or ID locations, with a debugger's
// ranges; an enhanced baseline chip with an alias; a baseline chip whose
// oscillator calibration is a word of its own.
const char kChips[] =
    "[16F9Z01]\nARCH=KOR14\nMAKE=VENDREL\nROMSIZE=800\nPAGESIZE=800\nBANKS=2\nBANKSIZE=80\n"
    "BANKSELBITS=2\nPCBITS=D\nSTACKDEPTH=8\nRAMBANK=20-7F,A0-EF\nPROBA2RAM=70-70\n"
    "PROBA2ROM=700-7FF\nOSCCAL=8F\n\n"
    "[12E9Z01]\nARCH=KOR12E\nMAKE=VENDREL\nALIAS=12E9Z\nROMSIZE=800\nPAGESIZE=200\nBANKS=8\n"
    "BANKSIZE=20\nBANKSELBITS=3\nPCBITS=C\nSTACKDEPTH=8\n"
    "RAMBANK=10-1F,30-3F,50-5F,70-7F,90-9F,B0-BF,D0-DF,F0-FF\n"
    "COMMON=8-F,28-2F,48-4F,68-6F,88-8F,A8-AF,C8-CF,E8-EF\nOSCCAL=5\n\n"
    "[12F9Z02]\nARCH=KOR12\nMAKE=VENDREL\nROMSIZE=200\nPAGESIZE=200\nBANKS=1\nBANKSIZE=20\n"
    "BANKSELBITS=2\nPCBITS=C\nSTACKDEPTH=2\nRAMBANK=10-1F\nOSCCAL=5\nOSCHOW=CALWORD\n"
    "CONFIG=FFF-FFF\nIDLOC=200-203\n";

}  // namespace

// The directory of the made-up chips, removed by the process that made it
// (not by a death test's child, which shares it).
struct MadeUpChipsDir {
  pid_t owner = getpid();
  ScratchDir *dir = new ScratchDir;
  MadeUpChipsDir() {
    makeDirs(dir->file("kor/dat"));
    writeFile(dir->file("kor/dat/korc.ini"), kChips);
    writeFile(dir->file("kor/dat/en_msgs.txt"),
              readFile(std::string(ZV_STAGE_VERSION_DIR) + "/kor/dat/en_msgs.txt"));
  }
  ~MadeUpChipsDir() {
    if (getpid() == owner) delete dir;
  }
};

const std::string &madeUpChips() {
  static const MadeUpChipsDir chips;
  return chips.dir->path;
}

namespace {

Strings commandLine(const std::string &chip, Strings words, bool madeUp) {
  words.insert(words.begin(), "--chip=" + chip);
  if (madeUp) words.insert(words.begin(), "--dfp=" + madeUpChips());
  words.insert(words.begin(), "-Q");
  words.push_back("x.c");
  return words;
}

}  // namespace

std::string settleChip(const std::string &chip, Strings words, bool madeUp) {
  resetDriver();
  KeepStderr keep;
  ScratchDir dir;
  driverSettle(commandLine(chip, std::move(words), madeUp), dir.file("messages"));
  fflush(stderr);
  return readFile(dir.file("messages"));
}

void settleFatal(const std::string &chip, Strings words, bool madeUp) {
  resetDriver();
  driverSettle(commandLine(chip, std::move(words), madeUp));
}

Strings items(const ArgList *list) {
  Strings out;
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n))
    out.push_back(static_cast<ArgItem *>(list_node_data(n))->text);
  return out;
}

Strings hookItems(int tool, const std::function<void(ArgList *)> &hook) {
  ArgList *list = arglist_new(tool);
  hook(list);
  Strings out = items(list);
  arglist_free(list);
  return out;
}

std::string written(const std::function<void(FILE *)> &writer) {
  ScratchDir dir;
  std::string path = dir.file("out.as");
  FILE *f = fopen(path.c_str(), "w");
  writer(f);
  fclose(f);
  return readFile(path);
}

std::string classSpec(const char *name) {
  mem_class *c = find_class_any_space(drv.spaces, name);
  return c ? class_range_spec(c, "-A", c->cl_name) : "";
}

bool contains(const Strings &list, const std::string &item) { return indexOf(list, item) >= 0; }

int indexOf(const Strings &list, const std::string &item) {
  auto it = std::find(list.begin(), list.end(), item);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

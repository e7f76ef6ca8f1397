#include "driver_fixture.h"

#include "alert.h"
#include "arglist.h"
#include "cmdline.h"
#include "compile.h"
#include "driver.h"
#include "info.h"
#include "interrupts.h"
#include "kor18_memory.h"
#include "korc_main.h"
#include "llist.h"
#include "registry.h"
#include "toolrun.h"
#include "vector.h"
#include "zvinstdir.h"

#include <unistd.h>

void resetDriver() {
  alert_reset();
  cmdline_reset();
  driver_options_reset();
  drv = DriverState{};
  toolrun = ToolRunState{};
  kor18_memory_reset();
  info_reset();
  interrupts_reset();
  compile_reset();
  driver_main_reset();
  reg_reset();
  zvinstdir_reset();
  zvinstdir_set(ZV_STAGE_VERSION_DIR);
}

bool driverOptions(std::vector<std::string> words, const std::string &messages) {
  if (!messages.empty()) words.insert(words.begin(), "-E" + messages);
  words.insert(words.begin(), "korc18");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return driver_options(static_cast<int>(words.size()), argv.data());
}

void driverSettle(std::vector<std::string> words, const std::string &messages) {
  driverOptions(std::move(words), messages);
  driver_settle();
}

std::string classOptions(mem_space *space) {
  ArgList *list = arglist_new(TOOL_LINKER);
  arglist_add_class_options(space, list);
  std::string out;
  for (llist_node *n = list_head(list->items); n; n = list_node_next(n)) {
    if (!out.empty()) out += ' ';
    out += static_cast<ArgItem *>(list_node_data(n))->text;
  }
  arglist_free(list);
  return out;
}

std::vector<std::string> strings(vector *v) {
  std::vector<std::string> out;
  for (uint32_t i = 0; v && i < vec_size(v); ++i)
    out.emplace_back(static_cast<const char *>(vec_elementAt(v, i)));
  return out;
}

KeepStderr::KeepStderr() : saved(dup(2)) {}
KeepStderr::~KeepStderr() {
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

void stdoutToStderr() {
  fflush(stdout);
  dup2(2, 1);
}

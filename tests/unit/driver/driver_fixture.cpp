/*
 * Brings the driver's global state back to a fresh start and runs its first steps on a list of
 * words, so that a test can look at the result in drv. resetDriver releases what drv holds before
 * it clears drv and the modules, and driverSettle builds on driverOptions. The other helpers turn
 * driver lists into standard strings, write scratch files and redirect the standard streams. The
 * state belongs to the whole process, so a test resets it before it settles a new command line.
 */
#include "driver_fixture.h"

#include "alert.h"
#include "arglist.h"
#include "cmdline.h"
#include "compile.h"
#include "driver.h"
#include "info.h"
#include "interrupts.h"
#include "korc_main.h"
#include "lists.h"
#include "llist.h"
#include "registry.h"
#include "test_support.h"
#include "tgt_build.h"
#include "toolrun.h"
#include "vector.h"
#include "zvinstdir.h"

#include <unistd.h>

#include <vector>

namespace {

// What the driver's state holds for its run goes before the state is reset.
void releaseDriverState() {
  // Must run while drv.spaces is intact: the KOR18 part walks the spaces to tell the classes still
  // in them from those only its table holds.
  releaseTargetState();
  for (vector *list :
       {drv.input_files, drv.c_sources, drv.asm_sources, drv.pcode_files, drv.pcode_libraries,
        drv.link_objects, drv.hex_inputs, drv.linker_scripts, drv.prep_options, drv.lkr_macros,
        drv.link_library_names, drv.codegen_library_names, drv.user_prep_options,
        drv.user_parser_options, drv.user_asm_options, drv.user_debugconv_options,
        drv.user_librarian_options, drv.user_linker_options})
    vec_destroy(list);
  while (drv.spaces) {
    free_space_classes(drv.spaces);
    remove_memory_space(&drv.spaces, drv.spaces);
  }
  // The device stays for the rest of the test program, as the driver keeps
  // it for the whole run.
  keepForTheRun(drv.chip);
}

}  // namespace

void resetDriver() {
  // Goes first, because the assignment to drv below drops the only pointers to these lists and
  // spaces.
  releaseDriverState();
  alert_reset();
  cmdline_reset();
  driver_options_reset();
  drv = DriverState{};
  toolrun = ToolRunState{};
  resetTargetState();
  info_reset();
  interrupts_reset();
  compile_reset();
  driver_main_reset();
  reg_reset();
  zvinstdir_reset();
  zvinstdir_set(ZV_STAGE_VERSION_DIR);
}

bool driverOptions(std::vector<std::string> words, const std::string &messages) {
  // The program name is inserted after this, so argv reads name, -E option, then the words.
  if (!messages.empty()) words.insert(words.begin(), "-E" + messages);
  words.insert(words.begin(), TGT_PROGRAM_NAME);
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return driver_options(static_cast<int>(words.size()), argv.data());
}

void driverSettle(std::vector<std::string> words, const std::string &messages) {
  driverOptions(std::move(words), messages);
  driver_settle();
}

std::string scratchFile(const std::string &name, const std::string &text) {
  static const ScratchDir dir;
  std::string path = dir.file(name);
  writeFile(path, text);
  return path;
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
  // Text still buffered belongs to the redirected stream, so it is written before descriptor 2
  // changes back.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

void stdoutToStderr() {
  fflush(stdout);
  dup2(2, 1);
}

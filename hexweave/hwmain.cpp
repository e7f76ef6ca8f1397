// hwmain: the order of a hexweave run and its exit routine.
#include "hwmain.h"

#include "alert.h"
#include "hwedit.h"
#include "hwhex.h"
#include "hwimage.h"
#include "hwlog.h"
#include "hwoptions.h"
#include "msgids.h"
#include "osdep.h"
#include "sigclean.h"
#include "zvdebug.h"

#include <cstdio>
#include <string>

namespace {

bool ended = false;

// Adds the open input files to the debug package and closes them.
void cleanup(int) {
  if (ended) return;
  ended = true;
  hw_discardOutput();
  for (HwInput &in : hw_opts.inputs) {
    zvdebug_packageAddFile(in.name.c_str());
    if (in.file) fclose(in.file);
    in.file = nullptr;
  }
  zvdebug_finish();
}

}  // namespace

void hexweave_reset(void) {
  for (HwInput &in : hw_opts.inputs)
    if (in.file) fclose(in.file);
  hw_opts = HwOptions{};
  hw_image = HwImage{};
  hw_startSegment = HwStartSegment{};
  hw_discardOutput();
  ended = false;
}

int hexweave_run(int argc, char **argv) {
  alert_setComponent("hexweave");
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  // A bad record checksum in an input file is a warning for this tool: the
  // data are taken as they stand.
  alert_setMessageState(msg::checksum_error_in_intel_hex_file, ALERT_STATE_DEMOTE);
  if (argv[0]) {
    const char *base = osdep_basename(argv[0]);
    hw_opts.programName = base && *base ? base : "hexweave";
  }
  std::string commandArg;
  if (argc == 2 && argv[1][0] == '@') commandArg = argv[1];
  osdep_mainArgs(&argc, &argv, "hexweave");
  if (argc < 2) {
    hw_banner();
    alert_msg(msg::type_for_available_options, hw_opts.programName.c_str());
    cleanup(0);
    return 0;
  }
  hw_readOptions(argc, argv);
  if (alert_getMessageState(msg::checksum_error_in_intel_hex_file) == ALERT_STATE_HIDE)
    alert_setMessageState(msg::checksum_error_in_intel_hex_file, ALERT_STATE_OFF);
  if (zvdebug_flags) {
    if (!commandArg.empty()) zvdebug_printf("%s\n", commandArg.c_str());
    zvdebug_logArgv(argc, argv);
  }

  for (size_t i = 0; i < hw_opts.inputs.size(); ++i)
    hw_readHex(hw_opts.inputs[i], static_cast<unsigned>(i + 1));

  bool logging = !hw_opts.logFile.empty();
  // The inputs have been read, but they are the user's files; the -O file
  // may be an input, as it is written beside and renamed.
  if (logging)
    for (const HwInput &in : hw_opts.inputs)
      if (osdep_sameFile(in.name.c_str(), hw_opts.logFile.c_str()))
        alert_fatal(msg::can_t_write_file_it_is, "logfile", hw_opts.logFile.c_str());
  if (logging) hw_logCreate();
  hw_runFinds();
  if (logging) hw_logFinds();
  hw_storeSerials();
  hw_storeStrings();
  hw_reserveChecksums();
  hw_runFills();
  hw_computeChecksums();

  hw_writeOutput();
  if (hw_opts.size) {
    int64_t n = hw_image.sizeCount;
    printf("Total data: %u (%Xh) bytes\n", static_cast<unsigned>(n), static_cast<unsigned>(n));
    fflush(stdout);
  }
  if (logging) hw_logClose();

  int status = alert_errorsOccurred() ? 1 : 0;
  cleanup(status);
  return status;
}

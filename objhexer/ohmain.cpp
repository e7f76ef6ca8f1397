// ohmain: the order of an objhexer run and its exit routine.
#include "ohmain.h"

#include "alert.h"
#include "msgids.h"
#include "ohimage.h"
#include "ohobject.h"
#include "ohoptions.h"
#include "ohoutput.h"
#include "osdep.h"
#include "sigclean.h"
#include "zvdebug.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs one conversion from start to end. The options are read first, then the checksum list and
// the object are loaded into the shared globals, and the finished image goes to the output file.
// The record here notes which files the run has opened or created, so that the cleanup routine,
// registered before the options are read, knows what to close and what to remove wherever the run
// stops.
struct OhRunFiles {
  FILE *input = nullptr;
  bool outputCreated = false;
  bool symbolsCreated = false;
  bool ended = false;
};
OhRunFiles run_files;

// Closes the files of the run; after a failure the output is removed, so
// that no partial file is left behind.
void cleanup(int status) {
  OhRunFiles &f = run_files;
  // objhexer_run calls this at its normal end and it is also the registered exit routine, so a
  // second call must do nothing.
  if (f.ended) return;
  f.ended = true;
  if (f.input) fclose(f.input);
  f.input = nullptr;
  if (oh_object.symbolFile) fclose(oh_object.symbolFile);
  oh_object.symbolFile = nullptr;
  if (oh_output.file) fclose(oh_output.file);
  oh_output.file = nullptr;
  // The name is removed only when this run created the file; a failure before that point leaves an
  // existing file of the same name alone.
  if (status != 0 && f.outputCreated) osdep_removeOutput(oh_output.name.c_str());
  if (f.outputCreated) osdep_keepOnSignal(oh_output.name.c_str());
  if (status != 0 && f.symbolsCreated) osdep_removeOutput(oh_opts.symbolFile.c_str());
  if (f.symbolsCreated) osdep_keepOnSignal(oh_opts.symbolFile.c_str());
  img_reset();
  zvdebug_finish();
}

// Refuses the files the run writes when one of them is a file it reads,
// before anything is opened for writing.
void refuseInputs(void) {
  const std::string *inputs[] = {&oh_opts.objectFile, &oh_opts.checksumFile};
  struct Output {
    const std::string &name;
    const char *kind;
  } outputs[] = {{oh_opts.outputFile, "output"}, {oh_opts.symbolFile, "symbol"}};
  for (const Output &out : outputs)
    for (const std::string *in : inputs)
      if (!out.name.empty() && !in->empty() && osdep_sameFile(out.name.c_str(), in->c_str()))
        alert_fatal(msg::can_t_write_file_it_is, out.kind, out.name.c_str());
}

FILE *open_or_fail(const std::string &name, const char *mode, const char *kind) {
  FILE *f = fopen(name.c_str(), mode);
  if (!f) alert_fatal(msg::can_t_open_file_141, kind, name.c_str());
  return f;
}

// An output file, removed again by an interrupt until the run ends.
FILE *create_or_fail(const std::string &name, const char *mode, const char *kind) {
  FILE *f = osdep_createOutput(name.c_str(), mode);
  if (!f) alert_fatal(msg::can_t_open_file_141, kind, name.c_str());
  return f;
}

void close_output(void) {
  // The shared pointer is cleared first, so that cleanup cannot close the same stream a second
  // time.
  FILE *f = oh_output.file;
  oh_output.file = nullptr;
  bool failed = fflush(f) != 0 || ferror(f);
  if (fclose(f) != 0) failed = true;
  if (failed) alert_msg(msg::error_closing_output_file);
}

}  // namespace

void objhexer_reset(void) {
  // This must come before the assignment below, which would lose the swap file's pointer while the
  // file is still open.
  img_reset();
  oh_image = OhImage{};
  oh_opts = OhOptions{};
  oh_object = OhObject{};
  oh_output = OhOutput{};
  run_files = OhRunFiles{};
}

int objhexer_run(int argc, char **argv) {
  alert_setComponent("objhexer");
  alert_setCleanup(cleanup);
  osdep_catchSignals(1, nullptr);
  std::string commandArg;
  // Kept here because osdep_mainArgs receives the addresses of argc and argv and may replace both.
  if (argc == 2 && argv[1][0] == '@') commandArg = argv[1];
  osdep_mainArgs(&argc, &argv, "objhexer");
  oh_readOptions(argc, argv);
  if (zvdebug_flags) {
    if (!commandArg.empty()) zvdebug_printf("%s\n", commandArg.c_str());
    zvdebug_logArgv(argc, argv);
  }

  refuseInputs();
  img_init();
  // Set before the first byte is stored, since a new page takes its fill pattern from this value.
  oh_image.fill = oh_opts.fill;
  if (oh_opts.checksums) {
    if (oh_opts.checksumFile.empty()) {
      oh_readChecksumList(stdin);
    } else {
      FILE *list = open_or_fail(oh_opts.checksumFile, "r", "checksum");
      oh_readChecksumList(list);
      fclose(list);
    }
  }
  if (!oh_opts.symbolFile.empty()) {
    oh_object.symbolFile = create_or_fail(oh_opts.symbolFile, "w", "symbol");
    run_files.symbolsCreated = true;
  }
  run_files.input = open_or_fail(oh_opts.objectFile, "rb", "input");
  oh_output.name = oh_opts.outputFile;
  oh_output.file = create_or_fail(oh_output.name, "wb", "output");
  run_files.outputCreated = true;
  oh_output.now = time(nullptr);

  oh_readObject(run_files.input);
  oh_finishImage();
  out_writeOutput();
  close_output();

  // Errors that did not stop the run still give status 1, and cleanup then removes the finished
  // output too.
  int status = alert_errorsOccurred() ? 1 : 0;
  cleanup(status);
  return status;
}

// zv8: the top-level wrapper that zv8-cc (and a user) runs for the KOR
// families.  It picks the legacy driver for the device family (korc18 for
// KOR18 devices, korc for the others), turns a few options of its own into
// driver options, chooses the C language extension set, optionally sends
// error output to a file, runs the driver and ends with 0 when the driver
// succeeded, 1 otherwise.  Every other word reaches the driver unchanged.
#ifndef ZV_ZV8_H
#define ZV_ZV8_H

#include <cstdio>
#include <string>
#include <vector>

struct vector;

// The language-extension sets.
struct Zv8Extension {
  int id;  // 0 ends the table
  const char *name;
  const char *options[2];  // driver options, ended by null
};

struct Zv8State {
  std::string driver = "korc";           // "korc18" once a chip word names a KOR18 device
  std::string suffix;                    // "d" after --bins=debug
  int verbose = 1;                       // the driver's command line is echoed while positive
  std::vector<const char *> extensions;  // --ucx and --ext= names, in order
  bool chip_seen = false;
  bool chipinfo = false;
  const char *command_file = nullptr;  // the last "@" word
  // The error file of -E: its name, whether it is appended to, the open
  // stream and the standard error the wrapper started with.
  const char *error_name = nullptr;
  bool error_append = false;
  FILE *error_stream = nullptr;
  int saved_stderr = -1;
  bool buffers_set = false;
};
extern Zv8State zv8;

// The extension sets, ended by id 0.
const Zv8Extension *zv8_extensions(void);

// The wrapper's entry: 0 when the driver succeeded, 1 otherwise.
int zv8_main(int argc, char **argv);

// Runs the driver `name` (below the installation's bin directory) with the
// words; true when it ended with status 0.  A driver that cannot be run is
// fatal message 900, a non-zero status error 908.
bool zv8_run_driver(const char *name, vector *words);

// Runs args[0] with the words after it: on the command line unless they do
// not fit (or `forced`), else through a command file.
int zv8_spawn(vector *args, bool forced);

// Standard error of the wrapper itself: the error file, or standard output.
void zv8_error_file(void);

// The exit routine after a fatal message.
[[noreturn]] void cleanup(int status);

#endif

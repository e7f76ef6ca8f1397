// One whole run of zep-pa.
#pragma once

#include <functional>

namespace pa {

// Runs the body and turns every error that reaches it into one line on
// standard output and status 1; otherwise returns the body's status.
int runGuarded(const std::function<int()> &body);

struct Application {
  // Parses the command line, runs the standalone or the linker-wrapper flow
  // and turns every error of the tool into one line and status 1.
  static int run(int argc, const char *const *argv);
};

}  // namespace pa

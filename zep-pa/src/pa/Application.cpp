#include "pa/Application.h"

#include <tclap/ArgException.h>

#include <iostream>
#include <system_error>

#include "pa/CommandLine.h"
#include "pa/FileManager.h"
#include "pa/InputEntry.h"
#include "pa/LinkerFlow.h"
#include "pa/PAException.h"
#include "pa/PAPass.h"

namespace pa {

namespace {

int runStandalone() {
  WorkList workList;
  for (const std::string &name : runConfig().givenCommand) addToWorkList(workList, name, {});
  applyIgnoreList(workList, options.paIgnore);
  FileManager files(workList, "");
  if (options.keep) files.setKeep(true);
  std::vector<std::string> rewritten;
  return run_pa_pass(files, rewritten);
}

}  // namespace

int runGuarded(const std::function<int()> &body) {
  try {
    return body();
  } catch (const PAException &e) {
    reportException(std::cout, e);
    std::cout << std::endl;
  } catch (const std::system_error &e) {
    std::cout << e.what() << std::endl;
  } catch (const TCLAP::ArgException &e) {
    std::cout << "Argument error: " << e.error() << " " << e.argId() << std::endl;
  } catch (const std::exception &e) {
    // Errors of the standard library (out of range, out of memory) end the
    // run like the tool's own: one line, status 1, temporary files removed on
    // the way here.
    std::cout << "Error: " << e.what() << std::endl;
  }
  return 1;
}

int Application::run(int argc, const char *const *argv) {
  return runGuarded([&] {
    parseCommandLine(argc, argv);
    if (runConfig().mode == 1) return runLinkerFlow();
    return runStandalone();
  });
}

}  // namespace pa

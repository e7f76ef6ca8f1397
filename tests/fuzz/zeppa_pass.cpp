// The outliner's reading and analysis on arbitrary input: the bytes become
// one object file, which is copied, read, analysed and (when something pays
// off) rewritten in place, with short and with long calls.  The tool's own
// errors (exceptions) are expected answers; anything else is a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "pa/CommandLine.h"
#include "pa/FileManager.h"
#include "pa/PAException.h"
#include "pa/PAPass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/zeppa-fuzz-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  std::string input = dir + "/in.o";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  pa::options = {};
  if (size && (data[size - 1] & 1)) pa::options.archOptions = {"shortcall"};
  try {
    pa::WorkList list;
    pa::addToWorkList(list, input, {});
    pa::FileManager files(list, dir + "/out");
    std::vector<std::string> rewritten;
    pa::run_pa_pass(files, rewritten);
  } catch (const pa::PAException &) {
  } catch (const std::system_error &) {
  } catch (const std::out_of_range &) {}
  std::error_code ec;
  for (auto &entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path() != input) std::filesystem::remove_all(entry.path(), ec);
  return 0;
}

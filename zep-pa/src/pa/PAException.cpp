/*
 * Carries an error together with the source place that raised it, and prints both on one line. The
 * ELF variant also keeps the libelf error number current at construction, and looks its text up
 * when the report is printed.
 */
#include "pa/PAException.h"

#include <libelf.h>

#include <ostream>

namespace pa {

namespace {

// The source path without its extension, so that a report names the module.
std::string withoutExtension(const char *file) {
  std::string path = file ? file : "";
  size_t slash = path.find_last_of('/');
  size_t dot = path.rfind('.');
  // Only a dot after the last slash counts: "src/pa/Arch.cpp" becomes "src/pa/Arch", while "a.b/c"
  // stays whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path;
}

}  // namespace

PAException::PAException(const std::string &message, const char *file, uint32_t line,
                         const char *function)
    : std::runtime_error(message),
      file_(withoutExtension(file)),
      line_(line),
      function_(function ? function : "") {}

ElfErrorExn::ElfErrorExn(const std::string &message, const char *file, uint32_t line,
                         const char *function)
    : PAException(message, file, line, function),
      elfError_(static_cast<uint32_t>(elf_errno()) & 0xFF) {}

std::string ElfErrorExn::elfText() const {
  const char *text = elf_errmsg(static_cast<int>(elfError_));
  return text ? text : "";
}

// Writes no newline, so the caller ends the line. The pointer form of dynamic_cast gives null for
// a plain PAException, which then prints without the libelf text.
void reportException(std::ostream &out, const PAException &e) {
  out << e.file() << "@" << e.line() << ": " << e.function() << ": " << e.what();
  if (auto *elf = dynamic_cast<const ElfErrorExn *>(&e)) out << " (" << elf->elfText() << ")";
}

}  // namespace pa

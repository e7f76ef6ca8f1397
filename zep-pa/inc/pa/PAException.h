// The two exception classes that every failure of the outliner travels in.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace pa {

// A check of the tool failed: the message, the source file of the throw site
// (without its extension), its line and the throwing function.
class PAException : public std::runtime_error {
 public:
  PAException(const std::string &message, const char *file, uint32_t line, const char *function);
  const std::string &file() const { return file_; }
  uint32_t line() const { return line_; }
  const std::string &function() const { return function_; }

 private:
  std::string file_;
  uint32_t line_;
  std::string function_;
};

// A libelf call failed.  The message names the call; the libelf error number
// pending at construction is taken over (and thereby cleared).
class ElfErrorExn : public PAException {
 public:
  ElfErrorExn(const std::string &message, const char *file, uint32_t line, const char *function);
  uint32_t elfError() const { return elfError_; }
  // libelf's text for the error number, or for the pending error when the
  // number is 0; empty when neither holds an error.
  std::string elfText() const;

 private:
  uint32_t elfError_;
};

// Writes the one report line of an exception of the tool, as the top level
// prints it (without the newline).
void reportException(std::ostream &out, const PAException &e);

}  // namespace pa

#define PA_THROW(message) throw ::pa::PAException((message), __FILE__, __LINE__, __func__)
#define PA_ELF_THROW(message) throw ::pa::ElfErrorExn((message), __FILE__, __LINE__, __func__)

// Fixture of the pragma tests: a fresh parser with the pragma, assembly
// and configuration modules installed, reading one source text.
#ifndef VEM_PRAGMA_FIXTURE_H
#define VEM_PRAGMA_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

class VemPragma : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Parses `source` as one translation unit named `file` (the source may
  // hold line markers); returns the p-code file.  Settings, message states
  // and the pragma and configuration tables carry over from one parse to
  // the next; lexer, symbols and p-code streams start afresh.
  std::string parse(const std::string &source, const char *file = "t.c");

  // Message lines of the setup and the last parse.
  const std::vector<std::string> &messages() const;
  // Numbers of those messages, in order (0 for a message without number).
  std::vector<int> numbers() const;
  // True when some message line contains `text`.
  bool has_message(const std::string &text) const;
  // Forgets the messages collected so far.
  void clear_messages();

  // Defines qualifiers as -Q options would ("I_,0,interrupt").
  static void define_qualifier(const char *option_text);
  // Selects the compatibility mode ("orlo", "iar"; "mvn" is the default).
  static void set_mode(const char *mode);
  // Uses the configuration data file of a device of the installation
  // ("16f84a") or a file of the test.
  static void use_device(const char *device);
  static void use_cfgdata_file(const std::string &path);
  // Reads the installation's macro map of a device, or a map file.
  static void use_cfgmap(const char *device);
  static void use_cfgmap_file(const std::string &path);

  // Writes `text` to a new file in the test's scratch directory and
  // returns its name.
  std::string write_file(const std::string &name, const std::string &text);

  // The pragma records ("[p ... ]") of a p-code file, in order.
  static std::vector<std::string> pragma_records(const std::string &pcode);
  // The lines of a p-code file from the line holding `from` on.
  static std::vector<std::string> lines_from(const std::string &pcode, const std::string &from);

 private:
  ScratchDir dir_;  // the test's files, removed with it
};

#endif

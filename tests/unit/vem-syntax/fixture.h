// Fixture of the syntax tests: a fresh parser (messages, settings,
// qualifiers, attributes, symbol table, node store, p-code streams) that
// reads a source text and keeps the messages and the p-code it gives.
#ifndef VEM_SYNTAX_FIXTURE_H
#define VEM_SYNTAX_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

class VemSyntax : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Parses `source` as one translation unit named "t.c"; returns the
  // p-code file.
  std::string parse(const std::string &source);

  // Message lines of the last parse.
  const std::vector<std::string> &messages() const;
  // Numbers of the messages of the last parse, in order.
  std::vector<int> numbers() const;
  // The text of the first expression record after the one that contains
  // `marker` (a record such as "[e = _mark ]" placed before the statement
  // of interest), without "[e " and " ]".
  static std::string expression_after(const std::string &pcode, const std::string &marker);
};

#endif

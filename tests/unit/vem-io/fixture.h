// Fixture of the parser frame tests: a fresh message system that keeps
// every line, default settings and tables, a source text for the lexer and
// p-code streams that can be read back.
#ifndef VEM_IO_FIXTURE_H
#define VEM_IO_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

struct symbol;
struct type_record;

class VemIo : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Message lines reported so far, and how many carry "(number)".
  static const std::vector<std::string> &lines();
  static size_t count(int number);
  static std::string all();
  static void clear();

  // The lexer reads `text` from the start (file name "t.c").
  void source(const std::string &text);
  // The tokens up to the end of input (the end token not included).
  std::vector<int> tokens();

  // Creates the output (a scratch file), the body and the string file.
  void open_streams();
  // What a stream holds so far (the body and string files are read by
  // name).
  static std::string output();
  static std::string body();

  FILE *input_ = nullptr;

 public:
  // The parts of a type record the test built by hand are freed when the
  // test ends (the symbol table declares copies).
  static void release_at_end(const type_record &t);
};

// Symbols for the writer tests.
symbol *declared(const char *name, uint32_t sclass, const type_record &t, uint32_t flags = 0);
type_record basic_type(uint32_t code);

#endif

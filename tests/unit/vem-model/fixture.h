// Common fixture of the data-model tests: a fresh message system that
// keeps every line, default settings, an empty qualifier table, symbol table
// and node store, and helpers that build symbols, types and trees.
#ifndef VEM_MODEL_FIXTURE_H
#define VEM_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symtab.h"
#include "test_support.h"
#include "tree.h"
#include "types.h"

class VemModel : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Captured message lines.
  static size_t count(int number);
  static size_t count_text(const std::string &text);
  static std::string all();
  static void clear();
  // A new source line, so that once-per-position messages come again.
  static void next_line();
  // The line the symbol table notes (cross-reference lines).
  static void set_line(uint32_t line);

  // Declares `name` (looked up in the current mode) with a class and type.
  static symbol *declare(const char *name, uint32_t sclass, const type_record &t);
  // A typedef named `name` (a FAKE one when name is NULL) holding t.
  static symbol *typedef_of(const char *name, const type_record &t);
  // A struct or union tag with members of the given types (named m0, m1 ...),
  // defined.
  static symbol *make_struct(const char *tag, const std::vector<type_record> &members,
                             bool is_union = false);

  // Type builders.
  static type_record basic(uint32_t code, uint64_t qualif = 0);
  static type_record pointer_to(type_record t, int levels = 1);
  static type_record array_of(type_record t, int64_t dim);
  static type_record function_returning(type_record t, std::vector<type_record> params,
                                        bool has_list = true);
  static type_record link_to(symbol *typedef_sym, uint64_t qualif = 0, int levels = 0);

  // The dimension tree and parameter list of a record the test made (by
  // type_copy or type_resolve, say) are freed when the test ends, with those
  // the type builders made; the symbol table declares copies of types.
  static void release_at_end(const type_record &t);

  // Tree builders (nodes built directly, without the checks of tree_build).
  static tree_node *ident(symbol *sy);
  static tree_node *iconst(int64_t v, uint32_t code = TINT);
};

#endif

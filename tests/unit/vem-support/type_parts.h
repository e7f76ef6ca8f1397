// The dimension trees and parameter lists of the type records a parser
// test builds by hand.  The symbol table declares copies of the types it is
// given, so the test frees its own parts once it is done with them.
#ifndef VEM_TEST_TYPE_PARTS_H
#define VEM_TEST_TYPE_PARTS_H

#include <set>

#include "tree.h"
#include "types.h"

class TypeParts {
 public:
  // Keeps the record's parts (each once) for release().
  void keep(const type_record &t) {
    if (t.ty_dimexpr) trees_.insert(t.ty_dimexpr);
    if (t.ty_params) lists_.insert(t.ty_params);
  }
  // Frees every part kept so far.
  void release() {
    for (tree_node *t : trees_) tree_free(t);
    for (param_list *pl : lists_) free_param_list(pl);
    trees_.clear();
    lists_.clear();
  }

 private:
  std::set<tree_node *> trees_;
  std::set<param_list *> lists_;
};

#endif

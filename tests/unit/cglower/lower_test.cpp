// Member access and call lowering, statement lowering and conditional
// values, and the warnings of the lowering passes.
#include "fixture.h"

#include "cg_build.h"
#include "cg_tree.h"

namespace {

class Lower : public LowerTest {};

TEST_F(Lower, Placeholder) {}

}  // namespace

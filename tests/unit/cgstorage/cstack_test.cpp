// The space search of the compiled stack over the 18F2A64's auto spaces: a
// region fits when the space's global use, the region and the request stay
// within the space; a preference that fails lets the search go on only with
// the spaces after it; bit requests need a bit space and byte requests a
// byte space; the kind mask needs all its flags.
#include <string>
#include <vector>

#include "model_test.h"

#include "cg_cstack.h"
#include "cg_funcrec.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "vector.h"

namespace {

class CompiledStack : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    fn = global("_f", typeDerive(cg_types.t_void, T_FTN));
    node.c_sym = fn;
    node.c_usage = vec_new();
    for (uint32_t i = 0; i < vec_size(cg_spaces.cstackSpaces); ++i) {
      auto *vs = static_cast<CgVarspace *>(vec_elementAt(cg_spaces.cstackSpaces, i));
      usage.push_back(SpaceUsage{vs, 0, 0, 0, 0});
    }
    for (SpaceUsage &u : usage) vec_add(node.c_usage, &u);
    fn->s_calls = &node;
  }
  void TearDown() override {
    fn->s_calls = nullptr;
    vec_destroy(node.c_usage);
  }

  // The index of the first byte space of the list, and of the next one.
  size_t byteSpace(size_t from) const {
    for (size_t i = from; i < usage.size(); ++i)
      if (!(usage[i].u_space->v_flags & VS_BIT) && usage[i].u_space->v_size != 0) return i;
    ADD_FAILURE() << "no byte space from " << from;
    return 0;
  }
  // Fills the space's region up to its size.
  void fill(size_t i) { usage[i].u_vars = usage[i].u_space->v_size; }

  CgSymbol *fn = nullptr;
  CgCallNode node{};
  std::vector<SpaceUsage> usage;
};

TEST_F(CompiledStack, TheFirstSpaceThatFitsWithoutAPreference) {
  size_t first = byteSpace(0);
  EXPECT_EQ(usage[first].u_space, findUsageSpace(fn, 2, nullptr, 0, nullptr, nullptr));
  fill(first);
  size_t second = byteSpace(first + 1);
  EXPECT_EQ(usage[second].u_space, findUsageSpace(fn, 2, nullptr, 0, nullptr, nullptr));
}

TEST_F(CompiledStack, AFailedPreferenceGoesOnOnlyWithTheSpacesAfterIt) {
  size_t first = byteSpace(0);
  size_t second = byteSpace(first + 1);
  size_t third = byteSpace(second + 1);
  // the preferred space fits: it is taken although an earlier one fits
  EXPECT_EQ(usage[second].u_space,
            findUsageSpace(fn, 2, nullptr, 0, usage[second].u_space, nullptr));
  // it is full: the search goes on after it, the earlier space is not tried
  fill(second);
  EXPECT_EQ(usage[third].u_space,
            findUsageSpace(fn, 2, nullptr, 0, usage[second].u_space, nullptr));
}

TEST_F(CompiledStack, ARegionAlreadyPlacedCountsAgainstTheSpace) {
  size_t first = byteSpace(0);
  uint32_t size = usage[first].u_space->v_size - usageSize(usage[first].u_space);
  usage[first].u_base = size - 3;
  usage[first].u_params = 1;
  EXPECT_EQ(usage[first].u_space, findUsageSpace(fn, 2, nullptr, 0, nullptr, nullptr));
  EXPECT_NE(usage[first].u_space, findUsageSpace(fn, 3, nullptr, 0, nullptr, nullptr));
}

TEST_F(CompiledStack, ABitRequestNeedsABitSpace) {
  CgType *bit = typeFromString("b");
  ASSERT_TRUE(typeIsBit(bit));
  // none of the device's auto spaces is a bit space
  EXPECT_EQ(nullptr, findUsageSpace(fn, 0, bit, 0, nullptr, nullptr));
  size_t first = byteSpace(0);
  size_t second = byteSpace(first + 1);
  usage[second].u_space->v_flags |= VS_BIT;
  EXPECT_EQ(usage[second].u_space, findUsageSpace(fn, 0, bit, 0, nullptr, nullptr));
  // and a byte request passes the bit space over
  fill(first);
  EXPECT_NE(usage[second].u_space, findUsageSpace(fn, 0, cg_types.t_uchar, 0, nullptr, nullptr));
}

TEST_F(CompiledStack, TheKindMaskNeedsAllItsFlags) {
  size_t first = byteSpace(0);
  size_t second = byteSpace(first + 1);
  usage[first].u_space->v_flags &= ~VS_CSTACK;
  EXPECT_EQ(usage[first].u_space, findUsageSpace(fn, 1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(usage[second].u_space, findUsageSpace(fn, 1, nullptr, VS_CSTACK, nullptr, nullptr));
}

TEST_F(CompiledStack, NoSpaceWhenNoneCanTakeTheRequest) {
  for (size_t i = 0; i < usage.size(); ++i) fill(i);
  EXPECT_EQ(nullptr, findUsageSpace(fn, 1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(nullptr, usageFor(nullptr, usage[0].u_space));
  EXPECT_EQ(&usage[0], usageFor(fn, usage[0].u_space));
}

}  // namespace

// printf format checking: the expected argument types, the feature mask and
// the numbered messages of format errors.
#include "fixture.h"

#include "printfchk.h"

namespace {

class PrintfCheck : public VemModel {};

// Added to a type code to express a pointer to that type: P + TCHAR is what %s expects.
const int P = PF_POINTER_TO;

struct FormatCase {
  const char *format;
  std::vector<int> results;  // up to and including 0 or 127
  uint32_t features;         // bits that must be set (besides bit 23)
  int message;               // the message of the case, 0 for none
};

// A star yields an int of its own before the converted argument. Signedness does not show in the
// result: %ld and %lu both give TLONG and differ only in the feature bits. A message need not end
// the scan, as %bd shows, and an error comes only when its conversion is reached, so "%d %5.3.2f"
// first gives TINT.
const FormatCase cases[] = {
    {"%d %s", {TINT, P + TCHAR, PF_END}, PFF_D | PFF_S, 0},
    {"plain text", {PF_END}, 0, 0},
    {"100%%", {PF_END}, PFF_PERCENT, 0},
    {"%5.2f", {TDOUBLE, PF_END}, PFF_WIDTH | PFF_PRECISION | PFF_F, 0},
    {"%*d", {TINT, TINT, PF_END}, PFF_WIDTH | PFF_STAR | PFF_D, 0},
    {"%.*s", {TINT, P + TCHAR, PF_END}, PFF_PRECISION | PFF_STAR | PFF_S, 0},
    {"%lld", {TLONGLONG, PF_END}, PFF_LONG | PFF_D, 0},
    {"%ld %lu", {TLONG, TLONG, PF_END}, PFF_LONG | PFF_D | PFF_U, 0},
    {"%hhx", {TCHAR, PF_END}, PFF_X, 0},
    {"%hX %o", {TSHORT, TINT, PF_END}, PFF_UPPER_X | PFF_O, 0},
    {"%bd", {TCHAR, PF_END}, PFF_B | PFF_D, 1299},
    {"%-+ #05d",
     {TINT, PF_END},
     PFF_MINUS | PFF_PLUS | PFF_SPACE | PFF_HASH | PFF_ZERO | PFF_WIDTH,
     0},
    {"%E %G %e %g", {TDOUBLE, TDOUBLE, TDOUBLE, TDOUBLE, PF_END}, PFF_UPPER_EG | PFF_E | PFF_G, 0},
    {"%c %lc", {TINT, TINT, PF_END}, PFF_C, 0},
    {"%n %ln", {P + TINT, P + TLONG, PF_END}, PFF_N, 0},
    {"%p", {TPOINTER, PF_END}, PFF_P, 0},
    {"%ls", {P + TCHAR, PF_END}, PFF_S, 0},
    {"%10.3i", {TINT, PF_END}, PFF_WIDTH | PFF_PRECISION | PFF_D, 0},
    {"%5", {PF_ERROR}, PFF_WIDTH, 969},
    {"%q", {PF_ERROR}, 0, 975},
    {"%hs", {PF_ERROR}, PFF_S, 971},
    {"%lf", {PF_ERROR}, PFF_F, 971},
    {"%hn", {PF_ERROR}, PFF_N, 973},
    {"%hld", {PF_ERROR}, 0, 974},
    {"%5-d", {PF_ERROR}, PFF_WIDTH, 970},
    {"%d %5.3.2f", {TINT, PF_ERROR}, PFF_D, 970},
    {"%5%", {PF_ERROR}, PFF_WIDTH, 970},
    {"%*5d", {TINT, PF_ERROR}, PFF_STAR, 975},
};

TEST_F(PrintfCheck, Formats) {
  for (const FormatCase &c : cases) {
    clear();
    next_line();
    // Preset so that the check below also proves the scan adds bits without clearing this one.
    printf_features = PFF_CHECKED;
    std::vector<int> got;
    int r = printf_format_next(c.format);
    got.push_back(r);
    // The limit of 20 results ends the loop if a scan never reports its end.
    while (r != PF_END && r != PF_ERROR && got.size() < 20) {
      r = printf_format_next(nullptr);
      got.push_back(r);
    }
    EXPECT_EQ(got, c.results) << c.format;
    // Only the required bits are compared, so extra ones pass here; FeatureBitsAreOnlyThoseUsed
    // compares the whole mask.
    EXPECT_EQ(printf_features & (c.features | PFF_CHECKED), c.features | PFF_CHECKED)
        << c.format << ": " << std::hex << printf_features;
    if (c.message)
      EXPECT_EQ(count(c.message), 1u) << c.format << ": " << all();
    else
      EXPECT_EQ(all(), "") << c.format;
  }
}

TEST_F(PrintfCheck, FeatureBitsAreOnlyThoseUsed) {
  printf_features = 0;
  printf_format_next("%d");
  printf_format_next(nullptr);
  EXPECT_EQ(printf_features, PFF_D);
  printf_features = 0;
  printf_format_next("%lx");
  EXPECT_EQ(printf_features, PFF_X | PFF_LONG);
}

TEST_F(PrintfCheck, NoOpenScan) {
  printf_format_next("%d");
  EXPECT_EQ(printf_format_next(nullptr), PF_END);
  // PF_END is given once and closes the scan; asking again is an error. The failed "%q" below
  // leaves nothing to continue either.
  EXPECT_EQ(printf_format_next(nullptr), PF_ERROR) << "the scan ended";
  printf_format_next("%q");
  EXPECT_EQ(printf_format_next(nullptr), PF_ERROR);
}

TEST_F(PrintfCheck, TheFormatIsCopied) {
  char buf[8] = "%d %s";
  EXPECT_EQ(printf_format_next(buf), TINT);
  // Overwrites the second percent sign, making the buffer "%d cs". Reading the caller's buffer
  // would now find no conversion, so a char pointer proves the scan uses its own copy.
  buf[3] = 'c';
  EXPECT_EQ(printf_format_next(nullptr), P + TCHAR);
}

}  // namespace

// Suffix array (induced sorting) and longest-common-prefix array (Kasai) of
// a text of 32-bit symbols whose last symbol is a unique smallest 0.
#pragma once

#include <cstdint>
#include <vector>

namespace pa {

// The suffix array of s (n = s.size() >= 1, alphabet 0..k-1).
std::vector<int32_t> buildSuffixArray(const std::vector<uint32_t> &s, uint32_t k);

// lcp[i] = common prefix of the suffixes at sa[i] and sa[i+1]; lcp[n-1] = 0.
std::vector<uint32_t> buildLcp(const std::vector<uint32_t> &s, const std::vector<int32_t> &sa);

}  // namespace pa

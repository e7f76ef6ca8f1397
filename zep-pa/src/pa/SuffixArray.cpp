/*
 * Builds a suffix array by induced sorting (SA-IS) and the table of common prefix lengths between
 * neighbouring suffixes. Positions are typed S or L, the leftmost S positions (LMS) are sorted
 * first, by recursion if needed, and the order of all other suffixes is induced from them. The
 * work is done inside the result array, with one bucket vector shared by all recursion levels.
 */
#include "pa/SuffixArray.h"

#include <algorithm>

namespace pa {

namespace {

// Type bits, 64 to a word: set for S-type positions.
class TypeBits {
 public:
  explicit TypeBits(size_t n) : words_((n + 63) / 64, 0) {}
  bool s(size_t i) const { return (words_[i / 64] >> (i % 64)) & 1u; }
  void setS(size_t i) { words_[i / 64] |= uint64_t{1} << (i % 64); }
  // Position 0 has no left neighbour and so is never LMS.
  bool lms(size_t i) const { return i > 0 && s(i) && !s(i - 1); }

 private:
  std::vector<uint64_t> words_;
};

// The bucket ends (one past each bucket's last slot) or, with starts set,
// the bucket starts of the symbols of s.
template <typename Sym>
void buckets(const Sym *s, size_t n, uint32_t k, std::vector<uint32_t> &b, bool starts) {
  b.assign(k + 1, 0);
  for (size_t i = 0; i < n; ++i) ++b[static_cast<uint32_t>(s[i])];
  uint32_t sum = 0;
  // For the symbols 2 1 3 1 3 1 0 the counts are 1, 3, 1, 2, so the starts are 0, 1, 4, 5 and the
  // ends 1, 4, 5, 7.
  for (uint32_t c = 0; c < k; ++c) {
    uint32_t count = b[c];
    b[c] = starts ? sum : sum + count;
    sum += count;
  }
}

template <typename Sym>
void bucketEnds(const Sym *s, size_t n, uint32_t k, std::vector<uint32_t> &b) {
  buckets(s, n, k, b, false);
}

template <typename Sym>
void bucketStarts(const Sym *s, size_t n, uint32_t k, std::vector<uint32_t> &b) {
  buckets(s, n, k, b, true);
}

template <typename Sym>
void induce(const Sym *s, int32_t *sa, size_t n, uint32_t k, const TypeBits &t,
            std::vector<uint32_t> &b) {
  bucketStarts(s, n, k, b);
  // L-type suffixes are filled in from left to right, since each is larger than the suffix that
  // follows it in the text. The S-type pass below runs the other way for the mirrored reason, and
  // replaces the seeds.
  for (size_t i = 0; i < n; ++i) {
    int32_t j = sa[i] - 1;
    if (sa[i] > 0 && !t.s(static_cast<size_t>(j))) sa[b[static_cast<uint32_t>(s[j])]++] = j;
  }
  bucketEnds(s, n, k, b);
  for (size_t i = n; i-- > 0;) {
    int32_t j = sa[i] - 1;
    if (sa[i] > 0 && t.s(static_cast<size_t>(j))) sa[--b[static_cast<uint32_t>(s[j])]] = j;
  }
}

template <typename Sym>
void sais(const Sym *s, int32_t *sa, size_t n, uint32_t k, std::vector<uint32_t> &b) {
  if (n == 1) {
    sa[0] = 0;
    return;
  }
  TypeBits t(n);
  // The last position counts as S-type without a comparison. The input must therefore end in a
  // symbol that is smaller than all others and occurs once.
  t.setS(n - 1);
  for (size_t i = n - 1; i-- > 0;) {
    if (s[i] < s[i + 1] || (s[i] == s[i + 1] && t.s(i + 1))) t.setS(i);
  }
  // Stage 1: sort the LMS substrings.
  bucketEnds(s, n, k, b);
  std::fill(sa, sa + n, -1);
  for (size_t i = 1; i < n; ++i)
    if (t.lms(i)) sa[--b[static_cast<uint32_t>(s[i])]] = static_cast<int32_t>(i);
  induce(s, sa, n, k, t, b);

  size_t m = 0;
  for (size_t i = 0; i < n; ++i)
    if (t.lms(static_cast<size_t>(sa[i]))) sa[m++] = sa[i];
  std::fill(sa + m, sa + n, -1);

  // Name the LMS substrings.
  int32_t name = 0;
  int32_t prev = -1;
  for (size_t i = 0; i < m; ++i) {
    int32_t pos = sa[i];
    bool differ = prev < 0;
    for (size_t d = 0; !differ; ++d) {
      size_t a = static_cast<size_t>(pos) + d, c = static_cast<size_t>(prev) + d;
      if (a >= n || c >= n || s[a] != s[c] || t.s(a) != t.s(c)) {
        differ = true;
      } else if (d > 0 && (t.lms(a) || t.lms(c))) {
        // both substrings end here with equal symbols and types
        differ = !(t.lms(a) && t.lms(c));
        break;
      }
    }
    if (differ) {
      ++name;
      prev = pos;
    }
    // LMS positions are at least two apart, so halving them gives distinct slots: 1, 3 and 6 go to
    // m, m+1 and m+3. The names thus end up in text order.
    sa[m + static_cast<size_t>(pos) / 2] = name - 1;
  }
  size_t j = n;
  for (size_t i = n; i-- > m;)
    if (sa[i] >= 0) sa[--j] = sa[i];
  int32_t *s1 = sa + n - m;

  // Stage 2: sort the reduced string.
  if (static_cast<size_t>(name) < m) {
    sais<int32_t>(s1, sa, m, static_cast<uint32_t>(name), b);
  } else {
    for (size_t i = 0; i < m; ++i) sa[s1[i]] = static_cast<int32_t>(i);
  }

  // Stage 3: induce the whole suffix array from the sorted LMS suffixes.
  j = 0;
  for (size_t i = 1; i < n; ++i)
    if (t.lms(i)) s1[j++] = static_cast<int32_t>(i);
  for (size_t i = 0; i < m; ++i) sa[i] = s1[sa[i]];
  std::fill(sa + m, sa + n, -1);
  // The recursive call may have overwritten the shared buckets, so they are computed again.
  bucketEnds(s, n, k, b);
  for (size_t i = m; i-- > 0;) {
    int32_t p = sa[i];
    // Cleared before the write below, because the target slot may be this same one.
    sa[i] = -1;
    sa[--b[static_cast<uint32_t>(s[p])]] = p;
  }
  induce(s, sa, n, k, t, b);
}

}  // namespace

// Each symbol must be less than k, as it indexes a bucket. Positions are stored as int32_t, which
// bounds the input length.
std::vector<int32_t> buildSuffixArray(const std::vector<uint32_t> &s, uint32_t k) {
  std::vector<int32_t> sa(s.size(), -1);
  if (s.empty()) return sa;
  std::vector<uint32_t> buckets;
  sais<uint32_t>(s.data(), sa.data(), s.size(), k, buckets);
  return sa;
}

// Entry r is the common prefix length of the suffixes at sa[r] and sa[r+1], and the last entry is
// 0. For 2 1 3 1 3 1 0 the suffix array is 6 5 3 1 0 4 2 and the result 0 1 3 0 0 2 0.
std::vector<uint32_t> buildLcp(const std::vector<uint32_t> &s, const std::vector<int32_t> &sa) {
  size_t n = s.size();
  std::vector<uint32_t> lcp(n, 0), rank(n, 0);
  for (size_t i = 0; i < n; ++i) rank[static_cast<size_t>(sa[i])] = static_cast<uint32_t>(i);
  size_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    if (rank[i] == n - 1) {
      h = 0;
      continue;
    }
    size_t j = static_cast<size_t>(sa[rank[i] + 1]);
    while (i + h < n && j + h < n && s[i + h] == s[j + h]) ++h;
    lcp[rank[i]] = static_cast<uint32_t>(h);
    // Dropping the first symbol shortens a match by at most one, so the next round starts from h-1
    // and the total work stays linear.
    if (h > 0) --h;
  }
  return lcp;
}

}  // namespace pa

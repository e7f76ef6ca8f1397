// hwedit: hexweave's editing steps.
#include "hwedit.h"

#include "alert.h"
#include "hwimage.h"
#include "msgids.h"
#include "shahash.h"

#include <algorithm>

namespace {

// Stores a byte an option puts at a computed address; an address beyond
// 32 bits is fatal 3102 with the option's name.
void store_at(uint64_t address, uint8_t value, uint8_t tag, const char *option) {
  if (address > 0xFFFFFFFFull) alert_fatal(msg::reaches_past_address_0xffffffff, option);
  hw_store(static_cast<uint32_t>(address), value, tag);
}

uint8_t forced_tag(uint8_t tag, bool forced) {
  return static_cast<uint8_t>(tag | (forced ? HW_TAG_FORCED : 0));
}

uint64_t width_mask(unsigned bytes) { return bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1; }

// Whether a checksum's range holds the reserved, not yet stored result of
// an unforced checksum.
bool holds_reservation(const HwChecksum &ck) {
  auto &blocks = hw_image.blocks;
  // Rounding down to a block start matters because blocks are keyed by it: for a start of 0x45,
  // lower_bound(0x45) would pass over the block at 0x40.
  uint64_t first = ck.start - ck.start % HW_BLOCK_SIZE;
  for (auto it = blocks.lower_bound(static_cast<uint32_t>(first));
       it != blocks.end() && it->first <= ck.end; ++it) {
    for (unsigned i = 0; i < HW_BLOCK_SIZE; ++i) {
      uint64_t a = static_cast<uint64_t>(it->first) + i;
      // The whole tag is compared, forced bit included, so a forced reservation (0x84) does not
      // make a checksum wait.
      if (a >= ck.start && a <= ck.end && it->second.tag[i] == HW_TAG_RESERVED) return true;
    }
  }
  return false;
}

// Two sums folded to their bytes (words): X = low part + high part.
uint64_t fold(uint64_t x, unsigned bits) {
  // Only the two lowest groups of bits are kept. One fold can leave a carry: 0xFFFF with 8 bits
  // gives 0x1FE, and a second fold gives 0xFF, which is why results are folded again at the end.
  uint64_t m = (1ull << bits) - 1;
  return (x & m) + ((x >> bits) & m);
}

uint64_t reflect(uint64_t v, unsigned bits) {
  uint64_t r = 0;
  for (unsigned i = 0; i < bits; ++i)
    if (v & (1ull << i)) r |= 1ull << (bits - 1 - i);
  return r;
}

}  // namespace

// Runs the searches from the last in the list to the first. Bytes that one search replaces or
// deletes lose their input tag, so they cannot match again, neither in a search run afterwards nor
// at an overlapping address of the same one.
void hw_runFinds(void) {
  std::vector<HwFind> &finds = hw_opts.finds;
  for (auto f = finds.rbegin(); f != finds.rend(); ++f) {
    uint64_t valueMask = width_mask(f->width);
    for (uint64_t a = f->start; a < f->end; a += f->align) {
      if (a + f->width - 1 > 0xFFFFFFFFull) break;
      // A match begins at a byte of an input, so only addresses in blocks
      // of the image are candidates: the search goes on at the first one
      // the alignment allows in the next block, and the work follows the
      // data rather than the range.
      uint64_t block = a - a % HW_BLOCK_SIZE;
      if (!hw_image.blocks.count(static_cast<uint32_t>(block))) {
        auto next = hw_image.blocks.upper_bound(static_cast<uint32_t>(block));
        if (next == hw_image.blocks.end()) break;
        // Steps to the next block, rounded up so that the alignment counted from the range's start
        // holds: from 0x42 with alignment 4 and the next block at 0x100, skip is 48, a becomes
        // 0xFE and the loop's own step makes it 0x102.
        uint64_t skip = (next->first - a + f->align - 1) / f->align;
        a += (skip - 1) * f->align;  // the loop adds one more step
        continue;
      }
      uint64_t v = 0;
      bool all = true;
      for (unsigned k = 0; k < f->width && all; ++k) {
        uint32_t at = static_cast<uint32_t>(a + k);
        if ((hw_tagAt(at) & HW_TAG_SOURCE) < HW_TAG_INPUT) all = false;
        v |= static_cast<uint64_t>(hw_dataAt(at)) << (8 * k);
      }
      if (!all || ((v ^ f->code) & f->mask & valueMask) != 0) continue;
      f->matches.push_back({a, v});
      if (f->warn)
        alert_msg(msg::found_h_at_address_h, f->title.c_str(), static_cast<int>(2 * f->width),
                  static_cast<unsigned long>(v), static_cast<unsigned long>(a));
      if (f->replace) {
        uint64_t nv = (f->replacement & f->replaceMask) | (v & ~f->replaceMask);
        for (unsigned k = 0; k < f->width; ++k)
          hw_store(static_cast<uint32_t>(a + k), static_cast<uint8_t>(nv >> (8 * k)),
                   HW_TAG_REPLACED);
      } else if (f->remove) {
        for (unsigned k = 0; k < f->width; ++k)
          hw_store(static_cast<uint32_t>(a + k), 0, HW_TAG_DELETED);
      }
    }
  }
}

// Codes are stored from the last in the list to the first. hw_store leaves an occupied address
// alone unless the new byte is forced, so where unforced codes overlap, the later one in the list
// keeps its bytes.
void hw_storeSerials(void) {
  std::vector<HwSerial> &serials = hw_opts.serials;
  for (auto s = serials.rbegin(); s != serials.rend(); ++s) {
    int64_t address = static_cast<int64_t>(s->address);
    uint64_t value = s->value;
    uint64_t mask = width_mask(s->bytes);
    for (uint32_t r = 0; r < s->repetitions; ++r) {
      for (unsigned k = 0; k < s->bytes; ++k) {
        int64_t at = address + static_cast<int64_t>(k);
        if (at < 0) alert_fatal(msg::reaches_past_address_0xffffffff, "-SERIAL");
        store_at(static_cast<uint64_t>(at), static_cast<uint8_t>(value >> (8 * (s->bytes - 1 - k))),
                 forced_tag(HW_TAG_SERIAL, s->forced), "-SERIAL");
      }
      address += s->interval;
      value = (value + static_cast<uint64_t>(s->increment)) & mask;
    }
  }
}

void hw_storeStrings(void) {
  std::vector<HwString> &strings = hw_opts.strings;
  for (auto s = strings.rbegin(); s != strings.rend(); ++s) {
    const char *option = s->packed ? "-STRPACK" : "-STRING";
    uint8_t tag = forced_tag(HW_TAG_STRING, s->forced);
    uint64_t a = s->address;
    if (s->packed) {
      std::string text = s->text;
      text += '\0';
      if (text.size() % 2) text += '\0';
      for (size_t i = 0; i < text.size(); i += 2) {
        // Two characters share one 14-bit word, the first in the upper seven bits, low byte stored
        // first: "AB" gives 0x20C2, stored as C2 20, then a word of 0.
        uint16_t word = 0;
        if (text[i] != '\0')
          word = static_cast<uint16_t>((static_cast<uint8_t>(text[i]) << 7) |
                                       (static_cast<uint8_t>(text[i + 1]) & 0x7F));
        store_at(a++, static_cast<uint8_t>(word), tag, option);
        store_at(a++, static_cast<uint8_t>(word >> 8), tag, option);
        if (text[i] == '\0' || text[i + 1] == '\0') break;
      }
      continue;
    }
    // The loop runs one past the text to store the terminating zero, which gets trailing bytes
    // too: "A" with trail 0x34 of length 1 becomes 41 34 00 34.
    for (size_t i = 0; i <= s->text.size(); ++i) {
      uint8_t c = i < s->text.size() ? static_cast<uint8_t>(s->text[i]) : 0;
      store_at(a++, c, tag, option);
      for (unsigned k = s->trailLength; k-- > 0;)
        store_at(a++, static_cast<uint8_t>(s->trail >> (8 * k)),
                 forced_tag(HW_TAG_TRAILING, s->forced), option);
    }
  }
}

// Puts zeros tagged as reserved where results will go, which keeps unforced fills run later off
// these addresses and shows holds_reservation which ranges must wait. The trailing bytes are
// stored here for good; hw_computeChecksums writes only the result bytes between them.
void hw_reserveChecksums(void) {
  for (const HwChecksum &ck : hw_opts.checksums) {
    if (ck.state == HW_CK_DROPPED) continue;
    uint64_t step = ck.trailLength + 1;
    for (unsigned i = 0; i < ck.width; ++i) {
      uint64_t a = ck.dest + i * step;
      store_at(a, 0, forced_tag(HW_TAG_RESERVED, ck.forced), "-CK");
      for (unsigned k = ck.trailLength; k-- > 0;)
        store_at(a + (ck.trailLength - k), static_cast<uint8_t>(ck.trail >> (8 * k)),
                 forced_tag(HW_TAG_TRAILING, ck.forced), "-CK");
    }
  }
}

void hw_runFills(void) {
  const unsigned r = hw_opts.recordLength;
  for (HwFill &f : hw_opts.fills) {
    std::vector<uint8_t> pattern = f.pattern;
    const size_t n = pattern.size();
    uint8_t tag = forced_tag(HW_TAG_FILL, f.forced);
    // Once the last address of a pattern group is filled, adds the increment to the pattern as a
    // little-endian number; a carry out of the last byte is dropped. Pattern FF 00 with increment
    // 1 becomes 00 01.
    auto advance = [&](uint64_t a) {
      if (f.increment == 0 || a % n != n - 1) return;
      uint64_t inc = static_cast<uint64_t>(f.increment);
      unsigned carry = 0;
      for (size_t k = 0; k < n; ++k) {
        unsigned ib =
            k < 8 ? static_cast<unsigned>((inc >> (8 * k)) & 0xFF) : (f.increment < 0 ? 0xFFu : 0u);
        unsigned sum = pattern[k] + ib + carry;
        pattern[k] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
      }
    };
    // The pattern is indexed by the absolute address, not by the distance from the fill's start,
    // and advances even where hw_store keeps the byte already there. It must not be empty, since
    // its size is the divisor.
    auto fill_byte = [&](uint64_t a) {
      store_at(a, pattern[a % n], tag, "-FILL");
      advance(a);
    };
    if (!f.dataOnly) {
      for (uint64_t a = f.start; a <= f.end; ++a) fill_byte(a);
      continue;
    }
    // With dataOnly the range is taken in chunks of one record length, aligned to multiples of it,
    // and only chunks that hold data are filled; skipped chunks leave the pattern as it is.
    for (uint64_t chunk = f.start - f.start % r; chunk <= f.end; chunk += r) {
      uint64_t last = std::min<uint64_t>(chunk + r - 1, f.end);
      bool data = false;
      for (uint64_t a = chunk; a <= last && !data; ++a) {
        if (a > 0xFFFFFFFFull) break;
        uint8_t t = hw_tagAt(static_cast<uint32_t>(a)) & HW_TAG_SOURCE;
        // Unforced fill bytes do not count as data, so one fill does not make a chunk eligible for
        // the next; reservations, strings and serial codes do count.
        data = (hw_tagAt(static_cast<uint32_t>(a)) & HW_TAG_FORCED) ||
               (t > HW_TAG_FILL && t != HW_TAG_DELETED);
      }
      if (!data) continue;
      for (uint64_t a = chunk; a <= last; ++a) fill_byte(a);
    }
  }
}

void hw_checksumBytes(const HwChecksum &ck, std::vector<std::pair<uint64_t, uint8_t>> &bytes,
                      bool &voids) {
  voids = false;
  auto &blocks = hw_image.blocks;
  uint64_t first = ck.start - ck.start % HW_BLOCK_SIZE;
  for (auto it =
           blocks.lower_bound(static_cast<uint32_t>(std::min<uint64_t>(first, 0xFFFFFFFFull)));
       it != blocks.end() && it->first <= ck.end; ++it) {
    const HwBlock &b = it->second;
    for (unsigned i = 0; i < HW_BLOCK_SIZE; ++i) {
      uint64_t a = static_cast<uint64_t>(b.start) + i;
      if (a < ck.start || a > ck.end) continue;
      uint8_t s = b.tag[i] & HW_TAG_SOURCE;
      if (s == HW_TAG_UNUSED || s == HW_TAG_DELETED) voids = true;
      bytes.emplace_back(a, b.data[i]);
    }
  }
  // Pairs are swapped only when their addresses follow each other. This comes before odd addresses
  // are dropped, since no neighbours are left afterwards.
  if (ck.wordWidth == 2)
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      if (bytes[i + 1].first == bytes[i].first + 1) std::swap(bytes[i], bytes[i + 1]);
  if (ck.skipOdd)
    bytes.erase(std::remove_if(bytes.begin(), bytes.end(),
                               [](const std::pair<uint64_t, uint8_t> &b) { return b.first % 2; }),
                bytes.end());
}

std::vector<uint8_t> hw_checksumResult(const HwChecksum &ck,
                                       const std::vector<std::pair<uint64_t, uint8_t>> &bytes) {
  const int alg = ck.algorithm;
  // The magnitude picks the algorithm and the sign its variant: adding or subtracting for 1 to 4,
  // the CRC's shift direction for 5, and folded or plain sums for 7 to 9.
  const int m = alg < 0 ? -alg : alg;
  const bool add = alg > 0;
  uint64_t s = 0, t = 0;
  std::vector<uint8_t> out(ck.width, 0);
  if (alg == 10) {
    sha256_context ctx;
    sha256_init(&ctx);
    for (const auto &[a, u] : bytes) sha256_update(&ctx, &u, 1);
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_final(&ctx, digest);
    out.assign(digest, digest + SHA256_DIGEST_SIZE);
    return out;
  }
  if (m <= 5) s = ck.offset;
  const unsigned w = ck.width;
  const unsigned bits = 8 * w;
  const uint64_t mask = width_mask(w);
  unsigned sinceFold = 0, words = 0;
  for (const auto &[a, u] : bytes) {
    switch (m) {
      case 1:
      case 2:
      case 3:
      case 4: {
        // The byte's place in its word follows from its address, not from its position in the
        // list: for 2, the byte 0x12 at 0x101 adds 0x1200.
        uint64_t v = static_cast<uint64_t>(u) << (8 * (a % static_cast<uint64_t>(m)));
        s = add ? s + v : s - v;
        break;
      }
      case 5:
        if (alg > 0) {
          s ^= static_cast<uint64_t>(u) << (bits - 8);
          for (int k = 0; k < 8; ++k)
            s = (s & (1ull << (bits - 1))) ? ((s << 1) ^ ck.polynomial) & mask : (s << 1) & mask;
        } else {
          uint64_t p = reflect(ck.polynomial & mask, bits);
          s ^= u;
          for (int k = 0; k < 8; ++k) s = (s & 1) ? (s >> 1) ^ p : s >> 1;
        }
        break;
      case 7:
      case 9:
        s += u;
        t += s;
        // For 7, folding every 20 bytes keeps t within the 16 bits that fold looks at: twenty
        // bytes of 0xFF from zero give 255 * 210 = 53550.
        if (alg > 0 && ++sinceFold == (m == 7 ? 20u : 256u)) {
          s = fold(s, 8);
          t = fold(t, 8);
          sinceFold = 0;
        }
        break;
      case 8:
        s += static_cast<uint64_t>(u) << (8 * (a % 2));
        if (a % 2) {
          t += s;
          ++words;
          if (alg > 0 && ++sinceFold == 256) {
            s = fold(s, 16);
            t = fold(t, 16);
            sinceFold = 0;
          }
        }
        break;
      default:
        break;
    }
  }
  uint64_t result = s;
  if (m == 7 || m == 9) {
    if (alg > 0) {
      if (sinceFold) {
        s = fold(s, 8);
        t = fold(t, 8);
      }
      s = fold(s, 8);
      t = fold(t, 8);
    }
    result = (t << 8) | (s & 0xFF);
  } else if (m == 8) {
    if (alg > 0) {
      if (sinceFold) {
        s = fold(s, 16);
        t = fold(t, 16);
      }
      s = fold(s, 16);
      t = fold(t, 16);
    }
    result = (t << 16) | (s & 0xFFFF);
  }
  (void)words;
  for (unsigned i = 0; i < w; ++i) out[i] = static_cast<uint8_t>(result >> (8 * i));
  return out;
}

// Repeats passes over the list, because a range may cover another checksum's result: such a
// checksum waits until the reserved bytes are replaced by the stored result. The loop ends with a
// pass that stores nothing.
void hw_computeChecksums(void) {
  std::vector<HwChecksum> &list = hw_opts.checksums;
  bool stored = true;
  while (stored) {
    stored = false;
    for (HwChecksum &ck : list) {
      if (ck.state != HW_CK_PENDING || holds_reservation(ck)) continue;
      auto &blocks = hw_image.blocks;
      auto reach = blocks.lower_bound(static_cast<uint32_t>(
          std::min<uint64_t>(ck.start - ck.start % HW_BLOCK_SIZE, 0xFFFFFFFFull)));
      if (reach == blocks.end() || reach->first > ck.end)
        alert_fatal(msg::could_not_find_record_containing_hash, static_cast<unsigned>(ck.start));
      std::vector<std::pair<uint64_t, uint8_t>> bytes;
      bool voids = false;
      hw_checksumBytes(ck, bytes, voids);
      if (voids) alert_msg(msg::checksum_range_includes_voids_or_unspecified);
      ck.result = hw_checksumResult(ck, bytes);
      uint64_t step = ck.trailLength + 1;
      for (unsigned i = 0; i < ck.width; ++i) {
        uint8_t b = ck.bigEndian ? ck.result[ck.width - 1 - i] : ck.result[i];
        // The checksum tag lets hw_store write over the reservation, and the byte no longer reads
        // as reserved, which frees the checksums waiting for it.
        store_at(ck.dest + i * step, b, HW_TAG_CHECKSUM, "-CK");
      }
      ck.state = HW_CK_STORED;
      stored = true;
    }
  }
  // What is still pending waits for itself or for others that wait in turn, so no further pass
  // could help.
  for (const HwChecksum &ck : list)
    if (ck.state == HW_CK_PENDING)
      alert_fatal(msg::checksum_range_h_to_h_contained, static_cast<unsigned>(ck.start),
                  static_cast<unsigned>(ck.end));
}

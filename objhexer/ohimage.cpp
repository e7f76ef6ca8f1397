// ohimage: objhexer's memory image.
#include "ohimage.h"

#include "alert.h"
#include "msgids.h"
#include "osdep.h"

#include <algorithm>
#include <cstring>

// Holds a sparse 32-bit address space as pages created on first store, each buffer carrying the
// data followed by one mark per byte written. Lookups go through img_find, which brings a swapped
// page back and moves it to the front of the recent list. Once memoryLimit buffers are in use, the
// page at the back goes to a temporary file and gives up its buffer. Page objects stay put until
// img_reset, but a page's data pointer may become null at the next lookup or store of another
// page.
OhImage oh_image;

namespace {

constexpr size_t kPageBytes = 2 * OH_PAGE_SIZE;  // data and marks

// The file is opened at the first swap-out, so a missing name matters only to an image that
// outgrows memory.
void open_swap(void) {
  OhImage &im = oh_image;
  if (im.swap) return;
  if (!im.swapName.empty()) im.swap = fopen(im.swapName.c_str(), "w+b");
  if (!im.swap) alert_fatal(msg::can_t_open_file_141, "swap", im.swapName.c_str());
}

// Writes the least recently used page in memory to the swap file and takes
// its buffer.
uint8_t *swap_out_last(OhPage *inUse) {
  OhImage &im = oh_image;
  OhPage *victim = im.recent.back();
  if (victim == inUse) alert_fatal(msg::out_of_memory);
  open_swap();
  // Slots count from 1, and 0 means never swapped. A page keeps its slot, so swapping it out again
  // overwrites the old copy.
  if (victim->slot == 0) victim->slot = ++im.swapSlots;
  long offset = static_cast<long>(victim->slot - 1) * static_cast<long>(kPageBytes);
  if (fseek(im.swap, offset, SEEK_SET) != 0) alert_fatal(msg::seek_error_in, im.swapName.c_str());
  if (fwrite(victim->data, 1, kPageBytes, im.swap) != kPageBytes)
    alert_fatal(msg::write_error_on, im.swapName.c_str());
  uint8_t *buffer = victim->data;
  // A null data pointer is what tells img_find to read the page back.
  victim->data = nullptr;
  im.recent.pop_back();
  return buffer;
}

// A buffer for a page coming into memory: a new one while fewer than the
// limit are in memory, else the least recently used page's.
uint8_t *take_buffer(OhPage *inUse) {
  OhImage &im = oh_image;
  if (im.recent.size() < im.memoryLimit || im.recent.empty()) {
    im.buffers.push_back(std::make_unique<uint8_t[]>(kPageBytes));
    return im.buffers.back().get();
  }
  return swap_out_last(inUse);
}

void to_front(OhPage *page) {
  OhImage &im = oh_image;
  // Repeated access to one page, as in img_peek loops, skips the list search here.
  if (!im.recent.empty() && im.recent.front() == page) return;
  auto it = std::find(im.recent.begin(), im.recent.end(), page);
  if (it != im.recent.end()) im.recent.erase(it);
  im.recent.push_front(page);
}

void swap_in(OhPage *page) {
  OhImage &im = oh_image;
  // Taking a buffer may write another page and move the file position, so it must come before the
  // seek.
  uint8_t *buffer = take_buffer(page);
  long offset = static_cast<long>(page->slot - 1) * static_cast<long>(kPageBytes);
  if (fseek(im.swap, offset, SEEK_SET) != 0) alert_fatal(msg::seek_error_in, im.swapName.c_str());
  if (fread(buffer, 1, kPageBytes, im.swap) != kPageBytes)
    alert_fatal(msg::read_error_on, im.swapName.c_str());
  page->data = buffer;
}

}  // namespace

void img_init(void) {
  if (!oh_image.swapName.empty()) return;
  if (char *name = osdep_tempFile()) {
    oh_image.swapName = name;
    free(name);
  }
}

void img_reset(void) {
  OhImage &im = oh_image;
  if (im.swap) fclose(im.swap);
  // The name and limit outlive the reset; the assignment frees the pages and buffers.
  std::string name = im.swapName;
  uint32_t limit = im.memoryLimit;
  im = OhImage{};
  im.swapName = name;
  im.memoryLimit = limit;
}

// Repeats the fill over a page in the configured byte order. With order16[1] equal to 1, a fill of
// 0x1234 gives 34 12 34 12.
uint8_t img_pageFillByte(uint32_t i) {
  const OhImage &im = oh_image;
  uint8_t b0 = im.fill & 0xFF, b1 = (im.fill >> 8) & 0xFF, b2 = (im.fill >> 16) & 0xFF;
  uint8_t v = b0;
  if ((b1 || b2) && i % 2 == im.order.order16[1] % 2) v = b1;
  if (b2 && i % 4 == im.order.order32[3] % 4) v = b2;
  return v;
}

uint8_t img_gapFillByte(uint64_t a) {
  const OhImage &im = oh_image;
  // Tries the fill as a 4-byte pattern, then as 2 bytes, then as one, moving on when nothing is
  // left after the shift. With orders that map each index to itself, 0x1234 at address 2 shifts to
  // 0 and falls back to 0x34.
  unsigned s32 = im.order.order32[a % 4] % 4;
  uint32_t v = im.fill >> (8 * s32);
  if (v) return static_cast<uint8_t>(v);
  unsigned s16 = im.order.order16[a % 2] % 2;
  v = im.fill >> (8 * s16);
  if (v) return static_cast<uint8_t>(v);
  return static_cast<uint8_t>(im.fill);
}

OhPage *img_find(uint32_t number) {
  OhImage &im = oh_image;
  auto it = im.byNumber.find(number);
  if (it == im.byNumber.end()) return nullptr;
  OhPage *page = it->second;
  if (!page->data) swap_in(page);
  to_front(page);
  return page;
}

OhPage *img_fetch(uint32_t number) {
  OhImage &im = oh_image;
  if (OhPage *page = img_find(number)) return page;
  if (im.pages.size() >= OH_MAX_PAGES) alert_fatal(msg::image_too_big);
  auto page = std::make_unique<OhPage>();
  page->number = number;
  // The bounds start reversed, so the first store's min and max set both correctly.
  page->low = page->start() + OH_PAGE_SIZE;
  page->end = page->start();
  page->data = take_buffer(nullptr);
  for (uint32_t i = 0; i < OH_PAGE_SIZE; ++i) page->data[i] = img_pageFillByte(i);
  memset(page->data + OH_PAGE_SIZE, 0, OH_PAGE_SIZE);
  OhPage *p = page.get();
  im.pages.push_back(std::move(page));
  im.byNumber[number] = p;
  im.recent.push_front(p);
  return p;
}

void img_store(uint32_t address, const uint8_t *bytes, size_t count) {
  OhImage &im = oh_image;
  while (count > 0) {
    uint32_t number = address / OH_PAGE_SIZE;
    uint32_t offset = address % OH_PAGE_SIZE;
    size_t n = std::min<size_t>(count, OH_PAGE_SIZE - offset);
    OhPage *page = img_fetch(number);
    uint64_t first = page->start() + offset;
    page->low = std::min(page->low, first);
    page->end = std::max(page->end, first + n);
    im.highest = std::max(im.highest, first + n);
    uint8_t *data = page->data + offset;
    uint8_t *marks = page->data + OH_PAGE_SIZE + offset;
    // Storing equal bytes again is silent. A differing byte is reported once per page piece, and
    // the new data then replaces the old.
    for (size_t i = 0; i < n; ++i) {
      if (marks[i] && data[i] != bytes[i]) {
        alert_msg(msg::hexfile_data_at_address_0x_0x, static_cast<unsigned long>(first + i),
                  static_cast<unsigned>(data[i]), static_cast<unsigned>(bytes[i]));
        break;
      }
    }
    memcpy(data, bytes, n);
    memset(marks, 1, n);
    bytes += n;
    count -= n;
    address += static_cast<uint32_t>(n);
  }
}

// True means the page exists, not that the byte was stored: an unwritten byte returns its fill
// value with `written` false. On false, the outputs are left untouched.
bool img_peek(uint64_t address, uint8_t &value, bool &written) {
  if (address > 0xFFFFFFFFull) return false;
  OhPage *page = img_find(static_cast<uint32_t>(address / OH_PAGE_SIZE));
  if (!page) return false;
  uint32_t offset = static_cast<uint32_t>(address % OH_PAGE_SIZE);
  value = page->data[offset];
  written = page->data[OH_PAGE_SIZE + offset] != 0;
  return true;
}

std::vector<OhPage *> img_sortedPages(void) {
  std::vector<OhPage *> out;
  for (auto &p : oh_image.pages)
    if (p->hasData()) out.push_back(p.get());
  std::sort(out.begin(), out.end(),
            [](const OhPage *a, const OhPage *b) { return a->number < b->number; });
  return out;
}

// Returns 0 both for an empty image and for data at address 0.
uint64_t img_lowest(void) {
  std::vector<OhPage *> pages = img_sortedPages();
  return pages.empty() ? 0 : pages.front()->low;
}

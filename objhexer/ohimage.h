// ohimage: objhexer's memory image.
//
// The image is sparse and paged: page p holds the addresses 1024p to
// 1024p+1023 with a written mark per byte.  At most 4000 pages exist and at
// most 150 are held in memory; the least recently used one goes to a swap
// file when a further page is needed.  A new page starts with the fill
// pattern of the fill value.
#ifndef OBJHEXER_OHIMAGE_H
#define OBJHEXER_OHIMAGE_H

#include "objfmt.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum : uint32_t {
  OH_PAGE_SIZE = 1024,
  OH_MAX_PAGES = 4000,
  OH_PAGES_IN_MEMORY = 150,
};

struct OhPage {
  uint32_t number = 0;
  uint64_t low = 0;         // lowest written address; the page's end while none
  uint64_t end = 0;         // one past the highest written address; the page's start while none
  uint8_t *data = nullptr;  // OH_PAGE_SIZE bytes, then as many marks; null when swapped out
  uint32_t slot = 0;        // its place in the swap file, 0 until first swapped out
  uint64_t start() const { return static_cast<uint64_t>(number) * OH_PAGE_SIZE; }
  bool hasData() const { return end > low; }
};

struct OhImage {
  std::vector<std::unique_ptr<OhPage>> pages;  // in the order made
  std::unordered_map<uint32_t, OhPage *> byNumber;
  std::list<OhPage *> recent;  // pages in memory, the most recently used first
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  uint32_t memoryLimit = OH_PAGES_IN_MEMORY;  // pages held in memory at most
  uint32_t fill = 0;                          // fill value (low 24 bits make the page fill)
  ObjByteOrder order;                         // of the object
  uint64_t highest = 0;                       // highest written address + 1
  std::string swapName;                       // made at start-up; opened on first use
  FILE *swap = nullptr;
  uint32_t swapSlots = 0;
};

extern OhImage oh_image;

// Makes the swap file's name (an empty temporary file).
void img_init(void);
// Frees every page and closes the swap file.
void img_reset(void);

// Stores bytes with the overwrite check (warning 1343 for the first byte of
// a piece that changes a written byte); addresses wrap at 32 bits.
void img_store(uint32_t address, const uint8_t *bytes, size_t count);

// The page of a number, made when missing (fatal 418 past 4000 pages) and
// brought into memory.
OhPage *img_fetch(uint32_t number);
// The page of a number when it exists (brought into memory), else null.
OhPage *img_find(uint32_t number);

// The byte at an address: its value when the page exists (the page fill
// where unwritten), with `written` telling whether it was written; false
// when no page holds the address.
bool img_peek(uint64_t address, uint8_t &value, bool &written);

// The pages that hold written data, in address order.
std::vector<OhPage *> img_sortedPages(void);
// The lowest written address (0 for an empty image).
uint64_t img_lowest(void);

// The page fill byte at offset `i` of a page.
uint8_t img_pageFillByte(uint32_t i);
// The gap fill byte of the binary writer for address `a`.
uint8_t img_gapFillByte(uint64_t a);

#endif

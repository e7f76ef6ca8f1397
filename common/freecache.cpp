// freecache: a bounded free list of fixed-size objects.
#undef NDEBUG
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "freecache.h"
#include "osdep.h"

freecache *freecache_new(uint64_t obj_size, uint32_t max_objs) {
  assert(obj_size != 0);
  assert(max_objs != 0);
  // The assertion text is part of the report: keep it as written.
  // clang-format off
  assert(obj_size >= sizeof (void*));
  // clang-format on
  freecache *fc = static_cast<freecache *>(mem_calloc(sizeof(freecache)));
  fc->obj_size = obj_size;
  fc->num_free = 0;
  fc->max_free = max_objs;
  fc->free_list = nullptr;
  return fc;
}

void *freecache_get(freecache *fc) {
  if (fc == nullptr) return nullptr;
  void *obj = fc->free_list;
  if (obj == nullptr) return mem_calloc(fc->obj_size);
  fc->free_list = *static_cast<void **>(obj);
  fc->num_free--;
  // A recycled object is handed out exactly like a fresh allocation.
  std::memset(obj, 0, fc->obj_size);
  return obj;
}

uint32_t freecache_add(freecache *fc, void *obj) {
  assert(fc != NULL);
  assert(obj != NULL);
  if (fc->num_free >= fc->max_free) {
    std::free(obj);
    return 0;
  }
  *static_cast<void **>(obj) = fc->free_list;
  fc->free_list = obj;
  return ++fc->num_free;
}

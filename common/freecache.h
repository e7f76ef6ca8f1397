// freecache: recycles fixed-size objects so that containers created and
// destroyed in inner loops rarely reach the allocator.
#ifndef ZV_FREECACHE_H
#define ZV_FREECACHE_H

#include <cstdint>

struct freecache {
  uint64_t obj_size;  // size in bytes of every object (>= sizeof(void*))
  uint32_t num_free;  // objects on the free list
  uint32_t max_free;  // most free objects kept; more are freed
  void *free_list;    // first free object; its first word links the next
};

// A new empty cache for objects of obj_size bytes keeping at most max_objs.
freecache *freecache_new(uint64_t obj_size, uint32_t max_objs);

// A zero-filled object: a recycled one when the list holds one, else a new
// allocation.  NULL for no cache.
void *freecache_get(freecache *fc);

// Puts obj on the free list and returns the new number of free objects;
// when the cache is full obj is freed instead and the result is 0.
uint32_t freecache_add(freecache *fc, void *obj);

#endif

// The KOR18 target's part of the driver fixture.
#include "driver.h"
#include "driver_fixture.h"
#include "hash.h"
#include "kor18_memory.h"
#include "lists.h"

#include <set>

namespace {

// The KOR18 memory model takes classes without ranges out of their spaces
// and keeps them in its table for the run; those go with the table.
int collectClass(void *arg, void *, void *cls) {
  static_cast<std::set<mem_class *> *>(arg)->insert(static_cast<mem_class *>(cls));
  return 0;
}

}  // namespace

void releaseTargetState() {
  if (!kor18_mem.class_tab) return;
  std::set<mem_class *> classes;
  hash_foreach(kor18_mem.class_tab, &classes, collectClass);
  for (mem_space *s = drv.spaces; s; s = s->ms_next)
    for (mem_class *c = s->ms_classes; c; c = c->cl_next) classes.erase(c);
  for (mem_class *c : classes) {
    mem_space holder{};
    holder.ms_classes = c;
    c->cl_next = nullptr;
    free_space_classes(&holder);
  }
}

void resetTargetState() { kor18_memory_reset(); }

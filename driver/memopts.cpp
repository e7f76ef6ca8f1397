// --rom= and --ram=.
#include "memopts.h"

#include "alert.h"
#include "driver.h"
#include "lists.h"
#include "msgids.h"
#include "mvopt.h"
#include "target.h"

#include <cstring>

namespace {

// Adds to whatever the destination list already holds. The source list is only read, so one
// class's ranges can be copied into several others.
void copyRanges(mem_range **to, const mem_range *from) {
  for (const mem_range *r = from; r; r = r->next) add_split_range(to, r->lo, r->hi, 0, 1);
}

// Callers count on this not returning: in applyArgument the code after each check assumes the
// argument was good.
[[noreturn]] void badSpecification(MvOption *record) {
  alert_fatal(msg::bad_memory_option_specification, mvopt_display_name(record));
}

// Applies a list of ranges or the name of a memory space to the target.
void applyArgument(MvOption *record, mem_space **target, const char *text) {
  if (!strcmp(text, "none")) return;
  // The search for a dash starts at the second character, so the leading sign of "-100-1FF" is not
  // taken for the range's own dash. Text without such a dash is a space name.
  if (text[0] && strchr(text + 1, '-')) {
    if (!mvopt_parse_ranges(record, text, tgt_rom_ram_add, tgt_rom_ram_option))
      badSpecification(record);
    return;
  }
  bool plus = text[0] == '+';
  const char *name = plus ? text + 1 : text;
  mem_space *named = find_memory_space(drv.spaces, name);
  if (!named)
    alert_fatal(msg::unknown_memory_space_tag_in_option, name, mvopt_display_name(record));
  // Naming the target itself would hook its class list onto its own tail and make a loop.
  if (named == *target) badSpecification(record);
  const mem_class *first = named->ms_classes;
  if (!*target) return;
  // With '+' the target keeps its classes, ranges and used marks, and gains those of the named
  // space's first class.
  if (plus) {
    for (mem_class *c = (*target)->ms_classes; c && first; c = c->cl_next) {
      copyRanges(&c->cl_ranges, first->cl_ranges);
      copyRanges(&c->cl_used, first->cl_used);
    }
    return;
  }
  // The target's classes join the named space and take its first class's
  // ranges; the named space becomes the option's target.
  mem_class **tail = &named->ms_classes;
  while (*tail) tail = &(*tail)->cl_next;
  for (mem_class *c = (*target)->ms_classes; c; c = c->cl_next) {
    free_ranges(c->cl_ranges);
    free_ranges(c->cl_used);
    c->cl_ranges = c->cl_used = nullptr;
    // `first` was read before the join, so it is the named space's own class. If that space had
    // none, the moved classes end up without ranges.
    if (first) {
      copyRanges(&c->cl_ranges, first->cl_ranges);
      copyRanges(&c->cl_used, first->cl_used);
    }
    c->cl_space = named;
  }
  *tail = (*target)->ms_classes;
  (*target)->ms_classes = nullptr;
  *target = named;
}

}  // namespace

mem_space *driver_space(const char *name, const char *desc, uint32_t id, uint32_t unit,
                        bool data_space) {
  mem_space record{};
  record.ms_name = name;
  record.ms_desc = desc;
  record.ms_id = id;
  record.ms_unit = unit;
  record.ms_flag1 = data_space ? 1 : 0;
  return add_memory_space(&drv.spaces, &record);
}

// "default" or a leading sign keeps the present ranges, and "default,+100-1FF" adds to them. Other
// text starts from a reset space.
void mem_range_option(MvOption *record, const char *argument) {
  mem_space **target = record->id == OPTID_ROM   ? &drv.code_space
                       : record->id == OPTID_RAM ? &drv.data_space
                                                 : nullptr;
  if (!target || !argument) return;
  if (!strncmp(argument, "default", 7)) {
    const char *rest = argument + 7;
    if (*rest == '\0') return;
    if (*rest != ',') badSpecification(record);
    applyArgument(record, target, rest + 1);
    return;
  }
  if (argument[0] == '+' || argument[0] == '-') {
    if (argument[1] == '\0') return;
    applyArgument(record, target, argument);
    return;
  }
  if (*target) reset_space_ranges(*target);
  applyArgument(record, target, argument);
}

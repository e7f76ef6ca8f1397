// machine: descriptor selection, prefixes, registers and qualifiers.
#include "machine.h"

#include <cstring>

#include "alert.h"
#include "msgids.h"

// Picks one of two machine descriptors for the run and answers later questions from it.
// machine_select must succeed first: it stores the choice in machine_state, and until then the
// prefix, register and qualifier look-ups report nothing found. The prefix set is filled by
// machine_prefix_known, and float_size and double_size read it, so their answers depend on the
// prefixes accepted so far.
MachineState machine_state;

namespace {

const MachineDescriptor *const machines[] = {&machine_kor18, &machine_kor};

bool in_list(const char *const *list, const char *name) {
  for (; list && *list && **list; ++list)
    if (std::strcmp(*list, name) == 0) return true;
  return false;
}

int prefix_index(const char *const *list, const char *name) {
  for (int i = 0; list && list[i] && *list[i]; ++i)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}

}  // namespace

const MachineDescriptor *machine_for_processor(const char *processor) {
  if (!processor) return nullptr;
  for (const MachineDescriptor *m : machines)
    if (m->accepts_processor(processor)) return m;
  return nullptr;
}

bool machine_select(const std::vector<const char *> &prefixes) {
  if (machine_state.selected) return true;
  machine_state.prefixes.clear();
  const MachineDescriptor *chosen = machine_for_processor(machine_state.processor);
  // Reached without a processor name, or with one that no descriptor accepts; the prefixes then
  // decide.
  if (!chosen) {
    for (const MachineDescriptor *m : machines) {
      // An empty prefix list leaves this true for both descriptors, so it ends in the
      // more-than-one message.
      bool all = true;
      for (const char *p : prefixes) all = all && in_list(m->prefixes, p);
      if (!all) continue;
      if (chosen) {
        alert_msg(msg::prefix_list_matched_more_than_one);
        return false;
      }
      chosen = m;
    }
    if (!chosen) {
      alert_msg(msg::prefix_list_did_not_match_any);
      return false;
    }
    // processorNames runs parallel to prefixes, so the index of a prefix finds its name. The first
    // prefix with a name wins, and a processor already set is kept.
    if (chosen->processorNames && !machine_state.processor) {
      for (const char *p : prefixes) {
        int i = prefix_index(chosen->prefixes, p);
        if (i >= 0 && chosen->processorNames[i]) {
          machine_state.processor = chosen->processorNames[i];
          break;
        }
      }
    }
  }
  machine_state.selected = chosen;
  if (machine_state.createGlobalScope) machine_state.createGlobalScope(chosen);
  return true;
}

bool machine_prefix_known(const char *name) {
  const MachineDescriptor *m = machine_state.selected;
  if (!m || !name || !in_list(m->prefixes, name)) return false;
  machine_state.prefixes.insert(name);
  return true;
}

bool machine_has_prefix(const char *name) {
  return name && machine_state.prefixes.count(name) != 0;
}

unsigned float_size() { return machine_has_prefix("IEEE_FLT") ? 4 : 3; }
unsigned double_size() { return machine_has_prefix("IEEE_DBL") ? 4 : 3; }

int register_number(const char *name) {
  const MachineDescriptor *m = machine_state.selected;
  if (!m || !name || !*name) return -1;
  for (unsigned i = 0; i < m->registerCount; ++i)
    if (std::strcmp(m->registers[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

const char *register_name(int number) {
  const MachineDescriptor *m = machine_state.selected;
  if (!m || number <= 0 || static_cast<unsigned>(number) >= m->registerCount) return "";
  return m->registers[number].name;
}

uint32_t qualifier_bits(char letter) {
  const MachineDescriptor *m = machine_state.selected;
  if (!m || letter == '0' || letter == 0) return 0;
  for (const MachQualifier *q = m->qualifiers; q->letter; ++q)
    if (q->letter == letter && q->bits != 0) return q->bits;
  return 0;
}

uint32_t enum_size(const std::vector<int64_t> &values, uint32_t *signFlag) {
  // Both bounds start at 0, so an empty list gives size 1 and flag 2.
  int64_t lo = 0, hi = 0;
  for (int64_t v : values) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  *signFlag = lo < 0 ? 1 : 2;
  // One byte must hold all values either as -128..127 or as 0..255: {0, 200} gives 1, but {-1,
  // 200} gives 2, because 200 does not fit beside a negative value.
  return (lo < -128 || hi >= 256 || (lo < 0 && hi > 127)) ? 2 : 1;
}

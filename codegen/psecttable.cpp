// psecttable: the parts of the psect writers that every target shares: the
// descriptors of a target's psect table, made at first use, and the
// record that decides when a psect directive is due.
#include "cg_varspace.h"

CgPsect *psectOfKind(CgPsectTable &table, uint32_t kind) {
  if (kind == 0 || kind > table.rows.size()) return nullptr;
  if (table.descriptors.size() <= kind) table.descriptors.resize(table.rows.size() + 1, nullptr);
  if (table.descriptors[kind] == nullptr) {
    const CgPsectRow &row = table.rows[kind - 1];
    CgPsect *p = new CgPsect{};
    p->pd_name = row.name;
    p->pd_width = 2;
    p->pd_flags = row.flags;
    p->pd_kind = row.kind;
    p->pd_delta = table.delta;
    table.descriptors[kind] = p;
  }
  return table.descriptors[kind];
}

bool psectSwitchDue(CgPsectSwitch &sw, CgPsect *p, const std::string &name, uint32_t counter,
                    bool force) {
  if (!force && sw.anyWritten && sw.lastPsect == p && sw.lastName == name &&
      sw.lastCounter == counter)
    return false;
  sw.anyWritten = true;
  sw.lastPsect = p;
  sw.lastName = name;
  sw.lastCounter = counter;
  return true;
}

// psecttable: the parts of the psect writers that every target shares: the
// descriptors of a target's psect table, made at first use, and the
// record that decides when a psect directive is due.
#include "cg_varspace.h"

CgPsect *psectOfKind(CgPsectTable &table, uint32_t kind) {
  if (kind == 0 || kind > table.rows.size()) return nullptr;
  if (table.descriptors.size() <= kind) table.descriptors.resize(table.rows.size() + 1);
  if (table.descriptors[kind] == nullptr) {
    const CgPsectRow &row = table.rows[kind - 1];
    auto p = std::make_unique<CgPsect>();
    p->pd_name = row.name;
    p->pd_width = 2;
    p->pd_flags = row.flags;
    p->pd_kind = row.kind;
    p->pd_delta = table.delta;
    table.descriptors[kind] = std::move(p);
  }
  return table.descriptors[kind].get();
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

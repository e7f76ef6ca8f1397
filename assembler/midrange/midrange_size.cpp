// Sizing of askor's psects: positions, label values, top and start bound,
// and the page bookkeeping that decides where page selections go.
#include <algorithm>
#include <cstring>

#include "alert.h"
#include "asmemit.h"
#include "asmstate.h"
#include "midrange_emit.h"
#include "midrange_keywords.h"
#include "midrange_optim.h"
#include "midrange_target.h"
#include "msgids.h"
#include "nodes.h"
#include "symtab.h"

namespace {

uint8_t deltaOf(const AsmSymbol *psect) {
  return psect && psect->s_psect && psect->s_psect->p_delta ? psect->s_psect->p_delta : 1;
}

const MidrangeOp *opOf(const AsmNode *n) { return midrange_findOp(n->op_type, n->op_subop); }

bool leftAlone(const AsmNode *n) { return (n->op_flags & KM_OP_LEAVE_ALONE) != 0; }

bool isFarCall(const AsmNode *n) { return n->op_type == KM_FCALL || n->op_type == KM_LCALL; }

// The node before `n` in its list that conditional assembly keeps, NULL at
// the head.
AsmNode *previous(AsmNode *n) {
  AsmNode *p = n->prev;
  while (p && p->prev && (p->op_flags & ASM_OP_EXCLUDED)) p = p->prev;
  return p && p->prev ? p : nullptr;
}

// Whether the flow from the node after `n` up to the first return or retlw
// meets a call, an fcall or an instruction that selects a page first.
bool pageSelectedAgainSoon(const AsmNode *n) {
  for (const AsmNode *m = n->next; m && !node_isEnd(m); m = m->next) {
    if (is_return(m)) return false;
    if (m->op_type == KM_CALL || m->op_type == KM_FCALL || selects_page(m)) return true;
  }
  return false;
}

// Whether the page state is read after `n` (from the next node, stopping at
// `n`).
bool pageUsedAfter(const AsmNode *n) {
  AsmNode *self = const_cast<AsmNode *>(n);
  return nxtuse(KM_RES_PAGE, self->next, self);
}

// The page PCLATH (the STATUS page bits on baseline cores) is known to
// select: that of a psect, or unknown.
struct KnownPage {
  bool known = false;
  const AsmSymbol *psect = nullptr;

  bool is(const AsmSymbol *p) const { return known && p && psect == p; }
  void set(const AsmSymbol *p) {
    known = p != nullptr;
    psect = p;
  }
  void forget() { set(nullptr); }
};

struct Marks {
  bool before = false;
  bool after = false;
};

struct Sizer {
  AsmSymbol *psect = nullptr;
  uint64_t pos = 0;
  KnownPage page;
  bool lastCallBefore = false;  // the before decision of the last fcall or lcall

  uint32_t words(uint32_t n) const { return n * deltaOf(psect); }
  uint32_t sequence() const { return words(midrange_pageSelectWords()); }

  // The page marks of an fcall or lcall as they stand without a skip
  // guarding it.
  Marks farCall(const AsmNode *n) const {
    Marks m;
    bool paged = page_select_bits() != 0;
    AsmSymbol *target = midrange_targetPsect(n);
    if (!asm_settings.optimise) {
      m.before = m.after = true;
    } else {
      AsmNode *prev = n->prev;
      bool omittedPagesel =
          prev && prev->op_type == KM_PAGESEL && (prev->op_flags & KM_OP_SELECT_OMITTED);
      m.before = leftAlone(n) || (paged && target != psect) || omittedPagesel;
      m.after = leftAlone(n);
      if (!m.after && paged) {
        if (chip_is_baseline())
          m.after = true;
        else
          m.after = (m.before && pageSelectedAgainSoon(n)) || pageUsedAfter(n);
      }
    }
    if (n->op_flags & KM_OP_FAR) m.before = true;
    if (!same_placement(target, psect)) m.before = m.after = true;
    if (asm_settings.noTransform || (n->op_flags & ASM_OP_HASH)) m.before = m.after = true;
    return m;
  }

  // Whether the skip guarding `guarded` must select the guarded node's
  // target page before it.
  bool guardSelects(const AsmNode *guarded) const {
    if (isFarCall(guarded)) return farCall(guarded).before;
    if (!is_goto(guarded) || !jumpIsPaged(guarded) || page_select_bits() == 0) return false;
    if (forcedSelection(guarded)) return true;
    return !midrange_samePage(guarded) && !page.is(midrange_targetPsect(guarded));
  }

  // -no_trans and ";#" lines select the pages of every paged jump.
  static bool forcedSelection(const AsmNode *n) {
    return asm_settings.noTransform || (n->op_flags & ASM_OP_HASH);
  }

  // A goto that carries ";#", or any goto with -no_gotobits or -no_trans,
  // is a single word as written; bra and ljmp are sized as jumps.
  static bool jumpIsPaged(const AsmNode *n) {
    if (n->op_type == KM_LJMP) return true;
    return !(n->op_flags & ASM_OP_HASH) && !midrange_settings.noGotobits &&
           !asm_settings.noTransform;
  }

  uint32_t jump(AsmNode *n) {
    uint32_t size = words(1);
    if (!jumpIsPaged(n) || page_select_bits() == 0) return size;
    bool forced = forcedSelection(n);
    if (!forced && midrange_samePage(n)) return size;
    bool guarded = (n->op_flags & ASM_OP_CJMP) != 0;
    Marks m;
    if (!guarded)
      m.before = true;
    else if (forced || pageUsedAfter(n))
      m.after = true;
    // Forced selections go on both sides, except that a guarded jump's own
    // selection stands before the skip that guards it.
    if (forced) {
      m.after = true;
      m.before = !guarded;
    }
    return size + mark(n, m);
  }

  uint32_t farCallSize(AsmNode *n) {
    Marks m = farCall(n);
    lastCallBefore = m.before;
    // A skip must skip the call itself: the target's selection stands
    // before the skip that guards it.
    if (n->op_flags & ASM_OP_CJMP) m.before = false;
    return words(1) + mark(n, m);
  }

  uint32_t pagesel(AsmNode *n) {
    if (n->op_flags & KM_OP_SELECT_OMITTED) return 0;
    if (!chip_is_enhanced() && asm_settings.optimise && !leftAlone(n) && page_select_bits() != 0) {
      bool keep = lastCallBefore && !node_isEnd(n->next) && pageSelectedAgainSoon(n);
      if (!keep && !pageUsedAfter(n)) return 0;
    }
    n->op_flags |= KM_OP_SELECT_AFTER;
    page.set(midrange_targetPsect(n));
    return sequence();
  }

  // Sets the marks; the size they add.
  uint32_t mark(AsmNode *n, const Marks &m) {
    uint32_t size = 0;
    if (m.before) {
      n->op_flags |= KM_OP_SELECT_BEFORE;
      size += sequence();
    }
    if (m.after) {
      n->op_flags |= KM_OP_SELECT_AFTER;
      size += sequence();
    }
    if (m.after)
      page.set(psect);
    else if (m.before || isFarCall(n))
      page.forget();
    return size;
  }

  uint32_t skip(AsmNode *n) {
    uint32_t size = words(1);
    if (!(n->op_flags & KM_OP_GUARDS_JUMP) || !n->op_partner) return size;
    AsmNode *guarded = n->op_partner;
    if (!guardSelects(guarded)) return size;
    n->op_flags |= KM_OP_SELECT_BEFORE;
    page.set(midrange_targetPsect(guarded));
    return size + sequence();
  }

  uint32_t instruction(AsmNode *n, const MidrangeOp &op) {
    using F = MidrangeFormat;
    switch (op.format) {
      case F::SkipDest:
      case F::BitSkip:
        return skip(n);
      case F::Jump:
        return jump(n);
      case F::FarCall:
        return farCallSize(n);
      case F::Pagesel:
        return pagesel(n);
      case F::Banksel:
        return words(midrange_bankSelectWords());
      case F::Addfsr:
      case F::Moviw:
        return words(midrange_fsrWords(n));
      case F::Computed:
        if (n->op_type == KM_BRW && midrange_settings.branchErrata) {
          asm_setNodePosition(n);
          alert_fatal(msg::the_branch_errata_option_is_turned);
        }
        return words(1);
      default:
        return words(1);
    }
  }

  // The bytes a node takes; org sets the position instead (setsPosition).
  uint32_t size(AsmNode *n, bool &setsPosition, uint64_t &position) {
    setsPosition = false;
    uint8_t delta = deltaOf(psect);
    if (const MidrangeOp *op = opOf(n)) return instruction(n, *op);
    switch (n->op_type) {
      case KM_IDENT:
        if (!page.is(psect)) page.forget();
        return 0;
      case KM_INTEGER:
      case KM_EQU:
      case KM_SET:
      case KM_MESSG:
      case KM_INCLUDE:
      case KM_TITLE:
      case KM_SUBTITLE:
      case KM_IF:
      case KM_ELSIF:
      case KM_ELSE:
      case KM_ENDIF:
      case KM_ENDM:
        return 0;
      case KM_DB: {
        uint32_t item = std::max<uint32_t>(n->op_subop, delta);
        return static_cast<uint32_t>(n->op_data.size() * item);
      }
      case KM_DS: {
        AsmExpr count = asm_resolveOperand(n->op_expr1, n, false);
        // A count the parser refused (reported there) reserves nothing.
        int64_t units = expr_isConst(count) && count.v_offs > 0 ? count.v_offs : 0;
        return static_cast<uint32_t>(static_cast<uint64_t>(units) * delta);
      }
      case KM_ORG:
        setsPosition = true;
        position = n->op_arg * delta;
        return 0;
      case KM_ALIGN: {
        uint64_t a = n->op_arg ? n->op_arg : 1;
        return static_cast<uint32_t>((a - pos % a) % a);
      }
      default:
        asm_setNodePosition(n);
        alert_msg(msg::unknown_operator_in_size_psect, static_cast<unsigned>(n->op_type));
        return 0;
    }
  }
};

// Code-coverage labels: in each run of labels an end-of-block label moves
// in front of the plain labels before it, so that a block ends before the
// labels of the code after it.
void orderCoverageLabels(AsmSymbol *psect, MidrangePsectFlow &flow) {
  AsmNodeList &list = psect->s_psect->p_list;
  AsmNode *runStart = nullptr;  // the first plain label of the current run
  for (AsmNode *n = node_first(list); !node_isEnd(n);) {
    AsmNode *next = n->next;
    switch (midrange_labelKind(n)) {
      case MidrangeLabelKind::Plain:
        if (!runStart) runStart = n;
        break;
      case MidrangeLabelKind::BlockEnd:
        flow.coverageLabels = true;
        if (runStart) {
          unlink_node(n);
          link_node_after(runStart->prev, n);
        }
        break;
      case MidrangeLabelKind::BlockStart:
        flow.coverageLabels = true;
        runStart = nullptr;
        break;
      default:
        runStart = nullptr;
        break;
    }
    n = next;
  }
}

// The jumps, returns and far calls of a psect, and the skips that guard
// them.
void markGuardedJumps(AsmSymbol *psect, MidrangePsectFlow &flow) {
  AsmNodeList &list = psect->s_psect->p_list;
  flow.gotos.clear();
  flow.returns.clear();
  flow.calls.clear();
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
    if (is_skip(n)) {
      n->op_flags &= ~KM_OP_GUARDS_JUMP;
      n->op_partner = nullptr;
    }
  }
  for (AsmNode *n = node_first(list); !node_isEnd(n); n = n->next) {
    bool jumpOrCall = is_goto(n) || isFarCall(n);
    if (is_goto(n))
      flow.gotos.push_back(n);
    else if (is_return(n))
      flow.returns.push_back(n);
    else if (isFarCall(n))
      flow.calls.push_back(n);
    else
      continue;
    n->op_flags &= ~(uint32_t{ASM_OP_CJMP} | KM_OP_AFTER_NODE);
    AsmNode *prev = previous(n);
    if (!prev || is_label(prev)) continue;
    n->op_flags |= KM_OP_AFTER_NODE;
    if (!is_skip(prev)) continue;
    n->op_flags |= ASM_OP_CJMP;
    if (!jumpOrCall) continue;
    AsmNode *first = prev;
    for (AsmNode *p = previous(first); p && is_skip(p); p = previous(p)) first = p;
    first->op_flags |= KM_OP_GUARDS_JUMP;
    first->op_partner = n;
  }
}

// One pass over the list; true when a node's position changed.
bool sizingPass(Sizer &s, bool growOnly, bool &boundSet, uint64_t &bound) {
  AsmSymbol *psect = s.psect;
  AsmPsect &p = *psect->s_psect;
  bool changed = false;
  bool spaceSeen = false;
  boundSet = false;
  bound = 0;
  s.pos = 0;
  s.page.forget();
  bool absolute = psect_is_absolute(psect);
  uint8_t delta = deltaOf(psect);
  for (AsmNode *n = node_first(p.p_list); !node_isEnd(n); n = n->next) {
    if (n->op_flags & ASM_OP_EXCLUDED) continue;
    uint32_t at = static_cast<uint32_t>(s.pos);
    if (n->op_addr != at) changed = true;
    n->op_addr = at;
    n->op_flags &= ~(KM_OP_SELECT_BEFORE | KM_OP_SELECT_AFTER);
    midrange_emit.pageBefore[n] = s.page.known ? s.page.psect : nullptr;
    if (n->op_type == KM_IDENT && n->op_label) {
      int64_t units = static_cast<int64_t>(s.pos / delta);
      n->op_label->s_value = absolute ? expr_const(units) : expr_psectRel(psect, units);
    }
    bool setsPosition = false;
    uint64_t position = 0;
    uint32_t size = s.size(n, setsPosition, position);
    if (setsPosition) {
      n->op_size = 0;
      s.pos = position;
      if (!spaceSeen && (!boundSet || s.pos < bound)) {
        bound = s.pos;
        boundSet = true;
      }
      continue;
    }
    if (growOnly) size = std::max(size, n->op_size);
    n->op_size = size;
    if (size && !spaceSeen) {
      if (!boundSet || s.pos < bound) bound = s.pos;
      boundSet = true;
      spaceSeen = true;
    } else if (size && s.pos < bound) {
      bound = s.pos;
    }
    s.pos += size;
  }
  return changed;
}

}  // namespace

void size_psect(AsmSymbol *psect) {
  AsmPsect &p = *psect->s_psect;
  MidrangePsectFlow &flow = midrange_emit.flows[psect];
  flow.coverageLabels = false;
  if (p.p_optim & 0x200) orderCoverageLabels(psect, flow);
  const char *name = psect->s_name ? psect->s_name : "";
  if ((page_select_bits() != 0 || chip_is_enhanced()) && strncmp(name, "fpp_", 4) != 0 &&
      strncmp(name, "string", 6) != 0)
    markGuardedJumps(psect, flow);

  Sizer s;
  s.psect = psect;
  asm_sizePsect(psect, midrange_emit.freePasses, [&s](bool growOnly, AsmSizing &found) {
    bool changed = sizingPass(s, growOnly, found.boundSet, found.bound);
    found.top = s.pos;
    return changed;
  });
}

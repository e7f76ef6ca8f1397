// inlining: inline expansion in both assemblers' optimisers.
//
// A call of a function whose psect carries the inline flag (or, with
// -auto_inline, of a function that is no longer than the target allows)
// is replaced by a copy of the function's body, from the psect's first
// node up to its "__end_of" label, between two new labels "iL<n>": a
// return becomes a jump to the second label, a retlw the load of its
// literal and that jump, and the body's own labels become "i<copy>L<name>"
// with the jumps to them retargeted.  After the expansion the bodies that
// nothing else reaches are deleted.  What an instruction is, and the nodes
// a copy is made of, come from the target's record AsmInlineTarget.
#ifndef ZV_INLINING_H
#define ZV_INLINING_H

#include <cstdint>
#include <vector>

struct AsmNode;
struct AsmSymbol;

// How the copy treats a node of a body.
enum AsmInlineClass : uint8_t {
  AIC_OTHER,    // copied
  AIC_LABEL,    // a new label of the copy
  AIC_RETURN,   // a jump to the end of the copy
  AIC_RETLW,    // the load of its literal and a jump to the end
  AIC_JUMP,     // a jump: to the copy's label of the same name, when there is one
  AIC_CALL,     // copied; a candidate call makes another sweep
  AIC_DROPPED,  // left out of the copy (a definition the body makes once)
};

struct AsmInlineTarget {
  AsmInlineClass (*classify)(const AsmNode *node) = nullptr;
  // Whether a node keeps its psect from being inlined: mode 1 asks for a
  // callee, mode 0 for a psect that receives copies.
  bool (*refuses)(const AsmNode *node, const AsmSymbol *psect, int mode) = nullptr;
  // Whether no psect can be inlined at all on the selected device (NULL:
  // every one may be).
  bool (*refusesAll)() = nullptr;
  bool (*isLabel)(const AsmNode *node) = nullptr;
  bool (*isCall)(const AsmNode *node) = nullptr;
  bool (*isGoto)(const AsmNode *node) = nullptr;
  // A call that may be replaced at all (not fixed, not after a skip).
  bool (*expandable)(const AsmNode *call) = nullptr;
  // A code psect whose body may be copied (as procedural abstraction takes
  // it).
  bool (*codePsect)(const AsmSymbol *psect) = nullptr;
  // Two psects of the same placement (the mintvg flag and group).
  bool (*samePlacement)(const AsmSymbol *a, const AsmSymbol *b) = nullptr;
  // The psect a call's target lies in, or none.
  AsmSymbol *(*calleePsect)(const AsmNode *call) = nullptr;
  // Whether an automatically inlined callee of this size (bytes) fits.
  bool (*autoFits)(uint64_t size) = nullptr;
  void (*sizePsect)(AsmSymbol *psect) = nullptr;
  // A jump after `after` to `target`, of the kind of the body's jump
  // `like` (the target's plain jump when `like` is NULL).
  AsmNode *(*newJump)(AsmNode *after, AsmSymbol *target, const AsmNode *like) = nullptr;
  // Turns a copy of a retlw into the load of its literal; `a` is the
  // copy's first label.
  void (*retlwToLoad)(AsmNode *copy, const AsmNode *a) = nullptr;
  // Makes dst a copy of src.
  void (*copyNode)(AsmNode *dst, const AsmNode *src) = nullptr;
  // The marks of a node the expansion made, after the label `a` of its
  // copy (reached, copied, the call stack).
  void (*finish)(AsmNode *made, const AsmNode *a) = nullptr;
  // A return that is copied as it is (NULL: none).
  bool (*keepsReturn)(const AsmNode *node) = nullptr;
  // Calls into the callee's own psect are retargeted to the copy's labels.
  bool mapLocalCalls = false;
  uint64_t sweeps = 100;  // sweeps of inline_calls over one psect
};

struct AsmInlineState {
  AsmInlineTarget target;
  uint64_t counter = 0;                    // expansions made
  std::vector<AsmSymbol *> inlinedPsects;  // bodies copied while not marked called
};
extern AsmInlineState asm_inline;

// Whether the psect can be inlined (mode 1) or receive copies (mode 0);
// for an inline psect that cannot, with a function name, warning 1433.
bool psect_inlinable(int mode, AsmSymbol *psect, const char *name);
// Expands the inlinable calls of one psect, sweep after sweep while a
// copy holds a call that may be expanded itself.
void inline_calls(AsmSymbol *psect);
// The expansion over every psect, then the deletion of the inlined bodies
// that no call or jump of another psect still reaches (their global
// function labels and "iL" labels stay).  Answers the psects emptied.
std::vector<AsmSymbol *> inline_expand_all();

#endif

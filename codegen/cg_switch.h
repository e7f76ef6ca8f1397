// cg_switch: switch statements as the code writer meets them.  The switch
// node ("[\") generates its code when its template is expanded: the cases
// are gathered and checked, every strategy the target registered estimates
// its cost, one is chosen by the strategy the source requested and by cost,
// and a switch on a value wider than the strategies handle is partitioned
// into a switch on the high part that selects among switches on the low
// part.  The decisions are written into the assembly as comment lines.
#ifndef CG_SWITCH_H
#define CG_SWITCH_H

#include <cstdint>
#include <string>
#include <vector>

struct CgNode;
struct SwitchInfo;

// A strategy of the target (registered in cg_run.switch_strategies).
struct SwitchStrategy {
  const char *name;
  uint32_t sizes;                  // bit n-1: handles a switch on n bytes
  uint32_t kinds;                  // bit t: of requested type t
  uint8_t fixed;                   // its cycle count is exact
  uint8_t last;                    // sorts after the others
  bool (*cost)(SwitchInfo *info);  // can it do this switch; fills the estimates
  void (*emit)(SwitchInfo *info);
  uint8_t listed;      // shown in the listing
  uint8_t inlineable;  // a function using it may be inlined
};

struct SwitchCase {
  uint64_t value;  // masked to the case's size
  uint32_t label;
  uint32_t size;
};

// One switch or sub-switch.
struct SwitchInfo {
  const SwitchStrategy *strategy;
  CgNode *node;
  std::vector<SwitchCase> cases;
  uint32_t size;    // bytes of the value this switch examines
  uint32_t offset;  // which part of the value, in parts of its size
  uint32_t base;    // the number of such parts
  uint32_t request;
  uint32_t defaultLabel;
  uint64_t max, min;
  uint32_t instructions, cycles;
  uint32_t label;  // where a sub-switch's code starts
  uint32_t serial;
  std::vector<SwitchInfo *> subs;  // owned
  std::string comment;
};

// The requested strategy types (the names of the switch pragma).
enum : uint32_t {
  SW_AUTO = 0,
  SW_SIMPLE = 1,
  SW_SEARCH = 2,
  SW_DIRECT = 3,
  SW_SPEED = 4,
  SW_SPACE = 5,
  SW_TIME = 6,
  SW_JUMPTABLE = 7,
  SW_RANGETABLE = 8,
  SW_SPACEDRANGE = 9,
  SW_LOCATEDRANGE = 10,
};

// Chooses a strategy for the switch node and writes its code.
void switchGenerate(CgNode *node);
SwitchInfo *switchChoose(SwitchInfo *info);
SwitchInfo *switchPlan(SwitchInfo *info);
SwitchInfo *switchPartition(SwitchInfo *info);
void switchEmit(SwitchInfo *plan);
SwitchInfo *switchInfoCopy(const SwitchInfo *info);
void switchInfoFree(SwitchInfo *info);
void switchSortCases(SwitchInfo *info);
// The exclusive-or chain that both families write for a byte switch: W,
// holding the byte, is xored with each case's low byte and the previous
// one, so that it is zero exactly when the value equals the current case;
// each case costs an xorlw, a skip and a goto, and the default a goto
// unless every one of the 256 values is a case.
bool switchXorChainCost(SwitchInfo *info);
void switchWriteXorChain(const SwitchInfo *info, const char *prefix);
// Registers a strategy of the target.
void switchRegister(const SwitchStrategy *strategy);

#endif

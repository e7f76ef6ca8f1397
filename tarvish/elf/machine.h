// machine: the machine descriptors of the two device families and the
// selection of one per run, from the processor name of -P or from the
// prefix list that begins every SDB file.  The descriptor supplies the
// basic types, the qualifier letters and the register names of the scope
// model and the line-table constants of the writers.
#ifndef ZV_TARVISH_MACHINE_H
#define ZV_TARVISH_MACHINE_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Kinds of basic types.
enum : uint32_t { BT_VOID = 0, BT_SIGNED = 1, BT_UNSIGNED = 2, BT_FLOAT = 3, BT_BIT = 4 };

struct MachBasicType {
  const char *name;  // SDB letter(s); the table ends with an empty name
  uint32_t size;     // bytes
  uint32_t kind;     // BT_ value
};

struct MachQualifier {
  const char *name;  // for dumps
  char letter;       // '0' never matches; the table ends with the zero byte
  uint32_t bits;
};

struct MachRegister {
  const char *name;
  uint32_t size;  // bytes
};

// Classes of type elements (innermost first in a chain).
enum : uint32_t {
  TY_BASIC = 1,
  TY_FUNCTION = 2,
  TY_POINTER = 3,
  TY_ENUM = 4,
  TY_STRUCT = 5,
  TY_ARRAY = 6,
  TY_QUALIFIER = 7,
};

// One element of a DbgType chain as type_size needs it: basic elements
// carry their size, enum and struct/union elements the size of their tag,
// arrays their element count, qualifier elements their bits.
struct MachTypeElem {
  uint32_t cls = 0;
  uint64_t value = 0;  // size (basic, enum, struct), count (array), bits (qualifier)
};

struct MachineDescriptor {
  const char *name;
  int (*check)();
  const MachRegister *registers;
  unsigned registerCount;
  // Register numbers below this are valid variable locations (the rest of
  // the location test is the same for both families, in the SDB reader).
  unsigned registerLimit;
  const char *const *prefixes;        // ends with an empty entry
  const char *const *processorNames;  // per prefix, or none
  bool (*accepts_processor)(const char *processor);
  const MachBasicType *basicTypes;
  uint64_t (*type_size)(const std::vector<MachTypeElem> &type);
  const MachQualifier *qualifiers;
  uint32_t minInstWidth;      // DWARF minimum_instruction_length, COFF line step
  uint32_t instructionUnits;  // address units of one instruction
};

extern const MachineDescriptor machine_kor18;
extern const MachineDescriptor machine_kor;

struct MachineState {
  const MachineDescriptor *selected = nullptr;
  std::set<std::string> prefixes;   // the known prefixes of the current SDB file
  const char *processor = nullptr;  // -P, or the name a matched prefix gives
  // Creates the global scope with the descriptor's basic types; called once
  // a descriptor is selected.
  void (*createGlobalScope)(const MachineDescriptor *machine) = nullptr;
};
extern MachineState machine_state;

// Selects the descriptor once: by -P, else by the prefix list (668 when
// none holds every name, 669 when more than one does).
bool machine_select(const std::vector<const char *> &prefixes);
// The first descriptor that accepts a processor name, or none.
const MachineDescriptor *machine_for_processor(const char *processor);
bool machine_prefix_known(const char *name);
bool machine_has_prefix(const char *name);
unsigned float_size();
unsigned double_size();
int register_number(const char *name);
const char *register_name(int number);
// The bits of a qualifier letter in the selected descriptor (0 when none).
uint32_t qualifier_bits(char letter);

// The size of an enum over its enumerator values; the sign flag becomes 2
// when no value is negative, else 1.
uint32_t enum_size(const std::vector<int64_t> &values, uint32_t *signFlag);

#endif

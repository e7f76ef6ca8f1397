// midrange_target: what askor knows of its devices and instructions beside
// the grammar: the settings of its own options, the chip-feature queries
// (architecture, pages, banks, word width), the code psects, the linear
// data reservation, and the target operations that the sizer, the code
// emitter and the page splitter ask of a node (where it can transfer
// control to, whether it skips, ends the flow or selects a page).
#ifndef ZV_MIDRANGE_TARGET_H
#define ZV_MIDRANGE_TARGET_H

#include <cstdint>

struct AsmNode;
struct AsmSymbol;
struct mem_class;

// op_flags bits of askor's passes (the core's are in nodes.h and asmemit.h).
enum : uint32_t {
  KM_OP_REACHED = 0x8,            // reached by the flow (the optimiser; labels it makes)
  KM_OP_FAR = 0x40,               // the page of the target is never taken as known
  KM_OP_GUARDS_JUMP = 0x100,      // a skip whose guarded jump, call or return is op_partner
  KM_OP_AFTER_NODE = 0x200,       // a jump, call or return after a node other than a label
  KM_OP_SELECT_AFTER = 0x400,     // the current page is selected again after the node
  KM_OP_SELECT_BEFORE = 0x800,    // the target's page is selected before the node
  KM_OP_SELECT_OMITTED = 0x2000,  // a pagesel left out
  // Nodes fixed at their source position or reading volatile registers.
  KM_OP_LEAVE_ALONE = 0x1020,
};

// The settings of askor's own options.
struct MidrangeSettings {
  uint64_t romFloor = 0;         // -R: the program-memory size is at least this
  bool debuggerReserve = false;  // -proba
  bool infiniStack = false;      // -InfiniStack: FSR offsets out of range are split
  bool noMerge = false;          // -NO_MERGE
  bool noBankop = false;         // -no_bankop
  bool noSplit = false;          // -no_split
  bool noGotobits = false;       // -no_gotobits
  bool branchErrata = false;     // -no_bra
  mem_class *program = nullptr;  // --prog=: the program memory class
};
extern MidrangeSettings midrange_settings;

// Fills asm_target's target operations (jump targets, the label hook, the
// linear reservation) beside the language that midrange_setTarget sets.
void midrange_setOperations();

// Chip-feature queries of the selected device; without one each reports
// message 814 once per position and answers false or 0.
bool chip_is_kor12();
bool chip_is_kor12e();
bool chip_is_kor12ie();
bool chip_is_kor14();
bool chip_is_baseline();  // KOR12, KOR12E, KOR12IE
bool chip_is_midrange();  // KOR14, KOR14E, KOR14EX
bool chip_is_enhanced();  // KOR14E, KOR14EX
// 0x3FFF on a mid-range device, 0xFFF otherwise.
uint32_t instruction_mask();
// Words per program page less one.
uint32_t page_mask();
// The bits that number the program pages: the bit length of
// (max(program size, -R) - 1) / page size; 0 on a one-page device.
uint32_t page_select_bits();
// The bits of a file-register field: the bit length of the bank size - 1.
uint32_t bank_offset_bits();
uint32_t chip_bank_count();
// The width of the bank-select register's field (the movlb operand).
uint32_t bank_select_width();
// The largest piece of a code psect, in bytes, that one page takes.
uint64_t page_split_size();

// Whether a psect holds code: its name contains "text" and begins neither
// with "swtext" nor with "string"; on the enhanced family "intentry" too.
bool is_code_psect(const AsmSymbol *psect);

// The linear form of the DABS directive (enhanced mid-range only): the
// block is reserved in the banked pieces that hold it, and the symbol is
// bound to its linear address.
void reserve_linear_memory(uint8_t space, uint32_t address, uint32_t size, AsmSymbol *sym);

// Target operations.
bool is_label(const AsmNode *node);
bool is_goto(const AsmNode *node);    // goto, bra, ljmp
bool is_call(const AsmNode *node);    // call, callw, lcall, fcall
bool is_return(const AsmNode *node);  // return, retfie, retlw
bool is_skip(const AsmNode *node);    // btfsc, btfss, decfsz, incfsz
// brw, goto, bra, return, retfie, retlw, ljmp: the flow does not go on.
bool ends_flow(const AsmNode *node);
// The node itself when it is no label, else the next that is none; NULL at
// the end of the list.
AsmNode *skip_labels(AsmNode *node);
// For goto, bra, ljmp, call and fcall the label node of the symbol operand 1
// refers to; for a skip the instruction reached when it skips; NULL else.
AsmNode *jump_target(AsmNode *node);
// movlp and pagesel, and a write of PCLATH (the STATUS page bits on
// baseline cores).
bool selects_page(const AsmNode *node);
// A label made by label_before: referenced, reached, no bank facts.
void label_hook(AsmNode *label);

// The kinds of label that code coverage makes: "__ccov<n>_start_blk<m>"
// begins a counted block, "__ccov<n>_end_blk<m>" ends one; "__end_of_..."
// ends a function.
enum class MidrangeLabelKind { NotLabel, Plain, BlockStart, BlockEnd, FunctionEnd };
MidrangeLabelKind midrange_labelKind(const AsmNode *node);

#endif

/*
 * Builds the assembler's keyword tables while the program is compiled and answers searches in its
 * instruction table. Each instruction is written once, as a row of kOps; the other words stand in
 * short lists, and entryOf turns a kOps row into a keyword entry. kMain joins these lists in a
 * fixed order, and kw_makeTable makes hash tables from it and from the smaller lists for psect
 * flags, opt, asmopt and list words. Readers of source text get the KwTable views, while code that
 * already holds a node goes back to a row through midrange_findOp or walks the entries in order.
 */
#include "midrange_keywords.h"

#include <array>

namespace {

// The masks have one bit per processor: BASE is 7, MID is 56 and ENH is 48, so ENH lies wholly
// inside MID. A row may add single bits, as retfie does with 4 | MID, which is 60 and adds just
// one baseline processor to the three mid-range ones.
constexpr uint32_t ALL = KM_ARCH_ALL;
constexpr uint32_t BASE = KM_ARCH_BASELINE;
constexpr uint32_t MID = KM_ARCH_MIDRANGE;
constexpr uint32_t ENH = KM_ARCH_ENHANCED;

using F = MidrangeFormat;

// States the architecture mask of the entry, every processor unless the row says otherwise. Among
// the rows below only dlabs narrows it, to ENH.
constexpr KwEntry directive(const char *name, uint16_t token, uint16_t value = 0,
                            uint32_t arch = ALL) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value, .kw_arch = arch};
}
// Leaves kw_arch out of the initializer, so the entry gets whatever KwEntry gives that member by
// default. A word that must be limited to some processors needs directive(), since there is no
// parameter for it here.
constexpr KwEntry word(const char *name, uint16_t token, uint16_t value = 0) {
  // C++ wants designators in the order in which KwEntry declares its members, so reordering them
  // there stops all three entry builders from compiling.
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value};
}

// The instructions in the order of the main table, then the selection
// directives.  opcode is the row of the emitter's opcode tables.
// clang-format off
constexpr MidrangeOp kOps[] = {
    {.name = "addwf", .token = KM_ADDWF, .subop = 14, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "addwfc", .token = KM_ADDWF, .subop = 16, .arch = ENH, .format = F::FileDestEnh, .opcode = 17},
    {.name = "andwf", .token = KM_ANDWF, .subop = 10, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "iorwf", .token = KM_ANDWF, .subop = 8, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "xorwf", .token = KM_ANDWF, .subop = 12, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "comf", .token = KM_COMF, .subop = 18, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "decf", .token = KM_COMF, .subop = 6, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "decfsz", .token = KM_DECFSZ, .subop = 22, .arch = ALL, .format = F::SkipDest, .opcode = -1},
    {.name = "incf", .token = KM_COMF, .subop = 20, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "incfsz", .token = KM_DECFSZ, .subop = 30, .arch = ALL, .format = F::SkipDest, .opcode = -1},
    {.name = "movf", .token = KM_MOVF, .subop = 16, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "rlf", .token = KM_RLF, .subop = 26, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "rrf", .token = KM_RLF, .subop = 24, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "rlcf", .token = KM_RLF, .subop = 26, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "rrcf", .token = KM_RLF, .subop = 24, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "subwf", .token = KM_SUBWF, .subop = 4, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "subwfb", .token = KM_SUBWF, .subop = 2, .arch = ENH, .format = F::FileDestEnh, .opcode = 21},
    {.name = "swapf", .token = KM_SWAPF, .subop = 28, .arch = ALL, .format = F::FileDest, .opcode = -1},
    {.name = "clrf", .token = KM_CLRF, .subop = 3, .arch = ALL, .format = F::Clrf, .opcode = -1},
    {.name = "movwf", .token = KM_MOVWF, .subop = 1, .arch = ALL, .format = F::Movwf, .opcode = -1},
    {.name = "tris", .token = KM_TRIS, .subop = 0, .arch = BASE, .format = F::Tris, .opcode = -1},
    {.name = "clrw", .token = KM_NOP, .subop = 0, .arch = ALL, .format = F::Word, .opcode = 0},
    {.name = "clrwdt", .token = KM_NOP, .subop = 1, .arch = ALL, .format = F::Word, .opcode = 1},
    {.name = "nop", .token = KM_NOP, .subop = 2, .arch = ALL, .format = F::Word, .opcode = 2},
    {.name = "nop2", .token = KM_NOP, .subop = 255, .arch = ALL, .format = F::Word, .opcode = -1},
    {.name = "option", .token = KM_NOP, .subop = 3, .arch = BASE, .format = F::Word, .opcode = 3},
    {.name = "sleep", .token = KM_NOP, .subop = 4, .arch = ALL, .format = F::Word, .opcode = 4},
    {.name = "trap", .token = KM_TRAP, .subop = 3, .arch = MID, .format = F::Debug, .opcode = -1},
    {.name = "proba_ret", .token = KM_PROBA_RET, .subop = 4, .arch = ENH, .format = F::Debug, .opcode = -1},
    {.name = "proba_push", .token = KM_PROBA_PUSH, .subop = 5, .arch = ENH, .format = F::Debug, .opcode = -1},
    {.name = "proba_pop", .token = KM_PROBA_POP, .subop = 6, .arch = ENH, .format = F::Debug, .opcode = -1},
    {.name = "retfie", .token = KM_RETURN, .subop = 5, .arch = 4 | MID, .format = F::Return, .opcode = 5},
    {.name = "return", .token = KM_RETURN, .subop = 6, .arch = 4 | MID, .format = F::Return, .opcode = 6},
    {.name = "bcf", .token = KM_BCF, .subop = 4, .arch = ALL, .format = F::Bit, .opcode = -1},
    {.name = "bsf", .token = KM_BCF, .subop = 5, .arch = ALL, .format = F::Bit, .opcode = -1},
    {.name = "btfsc", .token = KM_BTFSC, .subop = 6, .arch = ALL, .format = F::BitSkip, .opcode = -1},
    {.name = "btfss", .token = KM_BTFSC, .subop = 7, .arch = ALL, .format = F::BitSkip, .opcode = -1},
    {.name = "addlw", .token = KM_ADDLW, .subop = 7, .arch = MID, .format = F::Literal, .opcode = 7},
    {.name = "sublw", .token = KM_ADDLW, .subop = 8, .arch = MID, .format = F::Literal, .opcode = 8},
    {.name = "andlw", .token = KM_ADDLW, .subop = 9, .arch = ALL, .format = F::Literal, .opcode = 9},
    {.name = "iorlw", .token = KM_ADDLW, .subop = 10, .arch = ALL, .format = F::Literal, .opcode = 10},
    {.name = "movlw", .token = KM_MOVLW, .subop = 11, .arch = ALL, .format = F::Literal, .opcode = 11},
    {.name = "xorlw", .token = KM_ADDLW, .subop = 12, .arch = ALL, .format = F::Literal, .opcode = 12},
    {.name = "retlw", .token = KM_RETLW, .subop = 13, .arch = ALL, .format = F::Literal, .opcode = 13},
    {.name = "call", .token = KM_CALL, .subop = 2304, .arch = ALL, .format = F::Call, .opcode = -1},
    {.name = "lcall", .token = KM_LCALL, .subop = 2304, .arch = ALL, .format = F::FarCall, .opcode = -1},
    {.name = "fcall", .token = KM_FCALL, .subop = 2304, .arch = ALL, .format = F::FarCall, .opcode = -1},
    {.name = "setcnt", .token = KM_SETCNT, .subop = 0, .arch = MID, .format = F::Setcnt, .opcode = -1},
    {.name = "proba_irq", .token = KM_PROBA_IRQ, .subop = 2, .arch = ENH, .format = F::ProbaIrq, .opcode = -1},
    {.name = "goto", .token = KM_GOTO, .subop = 0, .arch = ALL, .format = F::Jump, .opcode = -1},
    {.name = "ljmp", .token = KM_LJMP, .subop = 0, .arch = ALL, .format = F::Jump, .opcode = -1},
    {.name = "movlb", .token = KM_MOVLB, .subop = 15, .arch = 2 | 4 | ENH, .format = F::Movlb, .opcode = 15},
    {.name = "asrf", .token = KM_ASRF, .subop = 18, .arch = ENH, .format = F::FileShift, .opcode = 18},
    {.name = "lslf", .token = KM_ASRF, .subop = 19, .arch = ENH, .format = F::FileShift, .opcode = 19},
    {.name = "lsrf", .token = KM_ASRF, .subop = 20, .arch = ENH, .format = F::FileShift, .opcode = 20},
    {.name = "movlp", .token = KM_MOVLP, .subop = 22, .arch = ENH, .format = F::Movlp, .opcode = 22},
    {.name = "bra", .token = KM_GOTO, .subop = 23, .arch = ENH, .format = F::Jump, .opcode = -1},
    {.name = "brw", .token = KM_BRW, .subop = 24, .arch = ENH, .format = F::Computed, .opcode = 24},
    {.name = "callw", .token = KM_CALLW, .subop = 25, .arch = ENH, .format = F::Computed, .opcode = 25},
    {.name = "reset", .token = KM_NOP, .subop = 26, .arch = ENH, .format = F::Word, .opcode = 26},
    {.name = "addfsr", .token = KM_ADDFSR, .subop = 27, .arch = ENH, .format = F::Addfsr, .opcode = 27},
    {.name = "moviw", .token = KM_MOVIW, .subop = 28, .arch = ENH, .format = F::Moviw, .opcode = 28},
    {.name = "movwi", .token = KM_MOVWI, .subop = 29, .arch = ENH, .format = F::Moviw, .opcode = 29},
    {.name = "movi_op", .token = KM_MOVI_OP, .subop = 16, .arch = ENH, .format = F::MoviOp, .opcode = -1},
    {.name = "movi_off", .token = KM_MOVI_OFF, .subop = 16128, .arch = ENH, .format = F::MoviOff, .opcode = -1},
    // The selection directives: on every processor.
    {.name = "banksel", .token = KM_BANKSEL, .subop = 0, .arch = ALL, .format = F::Banksel, .opcode = -1},
    {.name = "pagesel", .token = KM_PAGESEL, .subop = 0, .arch = ALL, .format = F::Pagesel, .opcode = -1},
};
// clang-format on

// The selection directives stand after the register words in the main table.
constexpr size_t kSelectors = 2;
// Splits kOps near its end: 67 rows less 2 selectors leaves 65 instructions, so index 65 is
// banksel. A new selector goes at the end of kOps and must raise kSelectors too; otherwise banksel
// would be taken for an instruction and land before the register words, against the order that the
// reverse lookup depends on.
constexpr size_t kInstructions = std::size(kOps) - kSelectors;

// The token gives the class of a word and the value picks the member: shl and shr share KM_SHIFT
// with 15 and 16. Two spellings of one operator are two rows with equal token and value, so a
// front-to-back search by that pair finds the earlier one: eq before =, but & before and. Swapping
// such rows changes which spelling is found.
constexpr KwEntry kLead[] = {
    word("nul", KM_NUL, 8),
    // Operators and functions; the values are the expression operator codes.
    word("float24", KM_FUNCTION, 26),
    word("normalize32", KM_FUNCTION, 27),
    word("defined", KM_DEFINED, 0),
    word("low", KM_FUNCTION, 20),
    word("high", KM_FUNCTION, 21),
    word("highword", KM_FUNCTION, 22),
    word("seg", KM_FUNCTION, 14),
    word("mod", KM_DIVISION, 10),
    word("shl", KM_SHIFT, 15),
    word("shr", KM_SHIFT, 16),
    word("rol", KM_SHIFT, 24),
    word("ror", KM_SHIFT, 23),
    word("eq", KM_RELATION, 3),
    word("=", KM_RELATION, 3),
    word("ne", KM_RELATION, 12),
    word("<>", KM_RELATION, 12),
    word("gt", KM_RELATION, 6),
    word(">", KM_RELATION, 6),
    word("ge", KM_RELATION, 5),
    word(">=", KM_RELATION, 5),
    word("lt", KM_RELATION, 8),
    word("<", KM_RELATION, 8),
    word("le", KM_RELATION, 7),
    word("<=", KM_RELATION, 7),
    word("not", KM_COMPLEMENT, 19),
    word("^", KM_AND_CLASS, 18),
    word("&", KM_AND_CLASS, 1),
    word("and", KM_AND_CLASS, 1),
    word("|", KM_AND_CLASS, 25),
    // Radix words.
    word("hex", KM_RADIX_WORD, 16),
    word("dec", KM_RADIX_WORD, 10),
    word("oct", KM_RADIX_WORD, 8),
};

// w and f differ by token and both have the value 0, so the value alone cannot tell them apart.
// fsr0 and fsr1 share KM_FSR and are told apart by the value, which is the number in the name.
constexpr KwEntry kRegisters[] = {
    word("w", KM_W),
    word("f", KM_F),
    word("fsr0", KM_FSR, 0),
    word("fsr1", KM_FSR, 1),
};

// Directives that share a token are told apart by the value: db, dw and ddw are all KM_DB with 1,
// 2 and 4, messg and error are KM_MESSG with 0 and 1, and the pairs cond/nocond, expand/noexpand
// and list/nolist use 1 for the plain word and 0 for the "no" form. Code that handles such a token
// has to look at the value as well.
constexpr KwEntry kDirectives[] = {
    directive("public", KM_PUBLIC),
    directive("extrn", KM_EXTRN),
    directive("global", KM_GLOBAL),
    directive("end", KM_END),
    directive("org", KM_ORG),
    directive("equ", KM_EQU),
    directive("set", KM_SET),
    directive("db", KM_DB, 1),
    directive("dw", KM_DB, 2),
    directive("ddw", KM_DB, 4),
    directive("ds", KM_DS),
    directive("dabs", KM_DABS),
    directive("dlabs", KM_DLABS, 0, ENH),
    directive("if", KM_IF),
    directive("else", KM_ELSE),
    directive("elsif", KM_ELSIF),
    directive("endif", KM_ENDIF),
    directive("psect", KM_PSECT),
    directive("line", KM_LINE),
    directive("file", KM_FILE),
    directive("signat", KM_SIGNAT),
    directive("fncall", KM_FNCALL),
    directive("fnbreak", KM_FNBREAK),
    directive("fnconf", KM_FNCONF),
    directive("fnalign", KM_FNALIGN),
    directive("fnarg", KM_FNARG),
    directive("fnindir", KM_FNINDIR),
    directive("fnaddr", KM_FNADDR),
    directive("fnsize", KM_FNSIZE),
    directive("fnroot", KM_FNROOT),
    directive("processor", KM_PROCESSOR),
    directive("opt", KM_OPT),
    directive("include", KM_INCLUDE),
    directive("messg", KM_MESSG, 0),
    directive("error", KM_MESSG, 1),
    directive("align", KM_ALIGN),
    directive("config", KM_CONFIG),
    directive("radix", KM_RADIX),
    directive("asmopt", KM_ASMOPT),
    directive("callstack", KM_CALLSTACK, 1),
    directive("pagelength", KM_PAGELENGTH, 1),
    directive("pagewidth", KM_PAGEWIDTH, 1),
    directive("cond", KM_COND, 1),
    directive("nocond", KM_COND, 0),
    directive("expand", KM_EXPAND, 1),
    directive("noexpand", KM_EXPAND, 0),
    directive("list", KM_LIST, 1),
    directive("nolist", KM_LIST, 0),
    directive("title", KM_TITLE, 1),
    directive("subtitle", KM_SUBTITLE, 1),
    directive("macro", KM_MACRO),
    directive("endm", KM_ENDM),
    directive("local", KM_LOCAL),
    directive("rept", KM_REPT),
    directive("irp", KM_IRP),
    directive("irpc", KM_IRPC),
    directive("exitm", KM_EXITM),
    // Reserved: no statement accepts it.
    word("df", KM_DF, 4),
};

// Carries over the name, token, sub-operation and architectures, with the sub-operation becoming
// the keyword's value. The operand format and opcode row are left behind, so code that starts from
// a keyword or node needs midrange_findOp to get at them.
constexpr KwEntry entryOf(const MidrangeOp &op) {
  return KwEntry{
      .kw_name = op.name, .kw_token = op.token, .kw_value = op.subop, .kw_arch = op.arch};
}

// The main table's entries in their order.
constexpr auto kMain = [] {
  // The size is the sum of the four lists, 33 + 67 + 4 + 58 = 162, and follows them when rows are
  // added. kOps counts in full here, because its two parts are both copied, only at different
  // places.
  std::array<KwEntry,
             std::size(kLead) + std::size(kOps) + std::size(kRegisters) + std::size(kDirectives)>
      all{};
  // One running index across all five loops keeps the parts adjacent. The lambda runs during
  // compilation, so an index past the end would be a compile error and not a stray write.
  size_t n = 0;
  // The resulting positions are 0 to 32 for these words, 33 to 97 for the instructions, 98 to 101
  // for the register words, 102 and 103 for banksel and pagesel, and 104 to 161 for the
  // directives.
  for (const KwEntry &e : kLead) all[n++] = e;
  for (size_t i = 0; i < kInstructions; ++i) all[n++] = entryOf(kOps[i]);
  for (const KwEntry &e : kRegisters) all[n++] = e;
  // Resumes kOps where the instruction loop stopped. Together the two loops copy each row exactly
  // once, whatever the value of kSelectors.
  for (size_t i = kInstructions; i < std::size(kOps); ++i) all[n++] = entryOf(kOps[i]);
  for (const KwEntry &e : kDirectives) all[n++] = e;
  return all;
}();

// Kept apart from the main table because some words mean something else here: global, local and
// pure words of this kind are flags, while the main table has global and local as directives. Rows
// with KM_PSECT_FLAG carry a single bit as their value; the rest have a token of their own and the
// value 0. local and inpage both stand for 0x800, so the bit alone does not tell which was
// written.
constexpr KwEntry kPsectFlags[] = {
    word("global", KM_PSECT_FLAG, 0x10),
    word("pure", KM_PSECT_FLAG, 0x20),
    word("ovrld", KM_PSECT_FLAG, 0x40),
    word("abs", KM_PSECT_FLAG, 0x80),
    word("bit", KM_PSECT_FLAG, 0x400),
    word("local", KM_PSECT_FLAG, 0x800),
    word("inpage", KM_PSECT_FLAG, 0x800),
    word("note", KM_PSECT_FLAG, 0x1000),
    word("reloc", KM_PF_RELOC),
    word("size", KM_PF_SIZE),
    word("class", KM_PF_CLASS),
    word("space", KM_PF_SPACE),
    word("delta", KM_PF_DELTA),
    word("with", KM_PF_WITH),
    word("pad", KM_PF_PAD),
    word("merge", KM_PF_MERGE),
    word("split", KM_PF_SPLIT),
    word("inline", KM_PF_INLINE),
    word("keep", KM_PF_KEEP),
    word("pa", KM_PF_PA),
    word("optim", KM_PF_OPTIM),
    word("jump", KM_PF_JUMP),
    word("peep", KM_PF_PEEP),
    word("remove", KM_PF_REMOVE),
    word("group", KM_PF_GROUP),
    word("noexec", KM_PF_NOEXEC),
    word("mintvg", KM_PF_MINTVG),
    word("codecov", KM_PF_CODECOV),
};

// Words such as list, cond and title repeat the token and value they have as directives, so both
// spellings lead to the same pair. include differs: its value is 1 here and 0 in the main table.
// stack exists only here, as the 0 counterpart of callstack.
constexpr KwEntry kOpt[] = {
    word("list", KM_LIST, 1),
    word("nolist", KM_LIST, 0),
    word("cond", KM_COND, 1),
    word("nocond", KM_COND, 0),
    word("expand", KM_EXPAND, 1),
    word("noexpand", KM_EXPAND, 0),
    word("include", KM_INCLUDE, 1),
    word("title", KM_TITLE, 1),
    word("subtitle", KM_SUBTITLE, 1),
    word("pagelength", KM_PAGELENGTH, 1),
    word("pagewidth", KM_PAGEWIDTH, 1),
    word("callstack", KM_CALLSTACK, 1),
    word("stack", KM_CALLSTACK, 0),
    word("asmopt_on", KM_OPT_ASMOPT, 1),
    word("asmopt_off", KM_OPT_ASMOPT, 0),
    word("asmopt_push", KM_OPT_ASMOPT_PUSH, 1),
    word("asmopt_pop", KM_OPT_ASMOPT_PUSH, 0),
};

// Each word has both its own token and its own value, 0 to 3, unlike the asmopt_ words of kOpt,
// which come in pairs that share a token and differ by 1 and 0.
constexpr KwEntry kAsmopt[] = {
    word("off", KM_ASMOPT_OFF, 0),
    word("on", KM_ASMOPT_ON, 1),
    word("push", KM_ASMOPT_PUSH, 2),
    word("pop", KM_ASMOPT_POP, 3),
};

// The token alone identifies these words; the value stays 0 in each row.
constexpr KwEntry kList[] = {
    word("c", KM_LIST_C), word("t", KM_LIST_T),   word("r", KM_LIST_R),     word("n", KM_LIST_N),
    word("p", KM_LIST_P), word("on", KM_LIST_ON), word("off", KM_LIST_OFF),
};

// The number given to kw_makeTable is in each case a prime more than twice the count of entries:
// 331 for 162, 59 for 28, 43 for 17, 11 for 4 and 17 for 7. The main table is close to that limit,
// as four more words make 166 and twice that is 332.
constexpr auto kMainHash = kw_makeTable<331>(kMain, true);
constexpr auto kPsectFlagHash = kw_makeTable<59>(kPsectFlags, false);
constexpr auto kOptHash = kw_makeTable<43>(kOpt, false);
constexpr auto kAsmoptHash = kw_makeTable<11>(kAsmopt, false);
constexpr auto kListHash = kw_makeTable<17>(kList, false);

}  // namespace

// A const object at namespace scope is private to its source file unless declared extern before.
// The declarations in the header make these five visible to other files, so the include above is
// needed for linking too.
const KwTable midrange_mainTable = kMainHash.view(KM_CONFIG);
const KwTable midrange_psectFlagTable = kPsectFlagHash.view();
const KwTable midrange_optTable = kOptHash.view();
const KwTable midrange_asmoptTable = kAsmoptHash.view();
const KwTable midrange_listTable = kListHash.view();

// The spans refer to constant arrays that live as long as the program, so callers may keep them.
// They give the entries in written order and not in hash order, which matters to callers that take
// the first match.
std::span<const KwEntry> midrange_mainEntries() { return kMain; }
std::span<const KwEntry> midrange_psectFlagEntries() { return kPsectFlags; }
std::span<const MidrangeOp> midrange_ops() { return kOps; }

// Compares both numbers, since neither is enough alone: KM_GOTO with 0 is goto and with 23 is bra,
// while 16 belongs to addwfc, movf and movi_op under different tokens. The architecture mask is
// not looked at, so a row is found even if the current processor lacks the instruction.
const MidrangeOp *midrange_findOp(uint32_t kind, uint32_t subop) {
  // Goes from front to back, so the order of kOps settles duplicates: KM_RLF with 26 gives rlf,
  // and the row of rlcf is not reached.
  for (const MidrangeOp &op : kOps)
    if (op.token == kind && op.subop == subop) return &op;
  // Kinds that are no instruction or selector, such as KM_EQU, end here, so callers must be ready
  // for a null result.
  return nullptr;
}

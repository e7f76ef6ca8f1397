#include "midrange_keywords.h"

namespace {

constexpr uint32_t ALL = KM_ARCH_ALL;
constexpr uint32_t BASE = KM_ARCH_BASELINE;
constexpr uint32_t MID = KM_ARCH_MIDRANGE;
constexpr uint32_t ENH = KM_ARCH_ENHANCED;

// An instruction: mnemonic, token, sub-operation, architectures.
constexpr KwEntry instr(const char *name, uint16_t token, uint16_t subop, uint32_t arch) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = subop, .kw_arch = arch};
}
constexpr KwEntry directive(const char *name, uint16_t token, uint16_t value = 0,
                            uint32_t arch = ALL) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value, .kw_arch = arch};
}
constexpr KwEntry word(const char *name, uint16_t token, uint16_t value = 0) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value};
}

constexpr KwEntry kMain[] = {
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
    // Instructions.
    instr("addwf", KM_ADDWF, 14, ALL),
    instr("addwfc", KM_ADDWF, 16, ENH),
    instr("andwf", KM_ANDWF, 10, ALL),
    instr("iorwf", KM_ANDWF, 8, ALL),
    instr("xorwf", KM_ANDWF, 12, ALL),
    instr("comf", KM_COMF, 18, ALL),
    instr("decf", KM_COMF, 6, ALL),
    instr("decfsz", KM_DECFSZ, 22, ALL),
    instr("incf", KM_COMF, 20, ALL),
    instr("incfsz", KM_DECFSZ, 30, ALL),
    instr("movf", KM_MOVF, 16, ALL),
    instr("rlf", KM_RLF, 26, ALL),
    instr("rrf", KM_RLF, 24, ALL),
    instr("rlcf", KM_RLF, 26, ALL),
    instr("rrcf", KM_RLF, 24, ALL),
    instr("subwf", KM_SUBWF, 4, ALL),
    instr("subwfb", KM_SUBWF, 2, ENH),
    instr("swapf", KM_SWAPF, 28, ALL),
    instr("clrf", KM_CLRF, 3, ALL),
    instr("movwf", KM_MOVWF, 1, ALL),
    instr("tris", KM_TRIS, 0, BASE),
    instr("clrw", KM_NOP, 0, ALL),
    instr("clrwdt", KM_NOP, 1, ALL),
    instr("nop", KM_NOP, 2, ALL),
    instr("nop2", KM_NOP, 255, ALL),
    instr("option", KM_NOP, 3, BASE),
    instr("sleep", KM_NOP, 4, ALL),
    instr("trap", KM_TRAP, 3, MID),
    instr("proba_ret", KM_PROBA_RET, 4, ENH),
    instr("proba_push", KM_PROBA_PUSH, 5, ENH),
    instr("proba_pop", KM_PROBA_POP, 6, ENH),
    instr("retfie", KM_RETURN, 5, 4 | MID),
    instr("return", KM_RETURN, 6, 4 | MID),
    instr("bcf", KM_BCF, 4, ALL),
    instr("bsf", KM_BCF, 5, ALL),
    instr("btfsc", KM_BTFSC, 6, ALL),
    instr("btfss", KM_BTFSC, 7, ALL),
    instr("addlw", KM_ADDLW, 7, MID),
    instr("sublw", KM_ADDLW, 8, MID),
    instr("andlw", KM_ADDLW, 9, ALL),
    instr("iorlw", KM_ADDLW, 10, ALL),
    instr("movlw", KM_MOVLW, 11, ALL),
    instr("xorlw", KM_ADDLW, 12, ALL),
    instr("retlw", KM_RETLW, 13, ALL),
    instr("call", KM_CALL, 2304, ALL),
    instr("lcall", KM_LCALL, 2304, ALL),
    instr("fcall", KM_FCALL, 2304, ALL),
    instr("setcnt", KM_SETCNT, 0, MID),
    instr("proba_irq", KM_PROBA_IRQ, 2, ENH),
    instr("goto", KM_GOTO, 0, ALL),
    instr("ljmp", KM_LJMP, 0, ALL),
    instr("movlb", KM_MOVLB, 15, 2 | 4 | ENH),
    instr("asrf", KM_ASRF, 18, ENH),
    instr("lslf", KM_ASRF, 19, ENH),
    instr("lsrf", KM_ASRF, 20, ENH),
    instr("movlp", KM_MOVLP, 22, ENH),
    instr("bra", KM_GOTO, 23, ENH),
    instr("brw", KM_BRW, 24, ENH),
    instr("callw", KM_CALLW, 25, ENH),
    instr("reset", KM_NOP, 26, ENH),
    instr("addfsr", KM_ADDFSR, 27, ENH),
    instr("moviw", KM_MOVIW, 28, ENH),
    instr("movwi", KM_MOVWI, 29, ENH),
    instr("movi_op", KM_MOVI_OP, 16, ENH),
    instr("movi_off", KM_MOVI_OFF, 16128, ENH),
    // Register words.
    word("w", KM_W),
    word("f", KM_F),
    word("fsr0", KM_FSR, 0),
    word("fsr1", KM_FSR, 1),
    // Directives.
    directive("banksel", KM_BANKSEL),
    directive("pagesel", KM_PAGESEL),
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

constexpr KwEntry kAsmopt[] = {
    word("off", KM_ASMOPT_OFF, 0),
    word("on", KM_ASMOPT_ON, 1),
    word("push", KM_ASMOPT_PUSH, 2),
    word("pop", KM_ASMOPT_POP, 3),
};

constexpr KwEntry kList[] = {
    word("c", KM_LIST_C), word("t", KM_LIST_T),   word("r", KM_LIST_R),     word("n", KM_LIST_N),
    word("p", KM_LIST_P), word("on", KM_LIST_ON), word("off", KM_LIST_OFF),
};

constexpr auto kMainHash = kw_makeTable<331>(kMain, true);
constexpr auto kPsectFlagHash = kw_makeTable<59>(kPsectFlags, false);
constexpr auto kOptHash = kw_makeTable<43>(kOpt, false);
constexpr auto kAsmoptHash = kw_makeTable<11>(kAsmopt, false);
constexpr auto kListHash = kw_makeTable<17>(kList, false);

}  // namespace

const KwTable midrange_mainTable = kMainHash.view(KM_CONFIG);
const KwTable midrange_psectFlagTable = kPsectFlagHash.view();
const KwTable midrange_optTable = kOptHash.view();
const KwTable midrange_asmoptTable = kAsmoptHash.view();
const KwTable midrange_listTable = kListHash.view();

std::span<const KwEntry> midrange_mainEntries() { return kMain; }
std::span<const KwEntry> midrange_psectFlagEntries() { return kPsectFlags; }

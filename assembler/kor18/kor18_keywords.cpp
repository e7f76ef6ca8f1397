#include "kor18_keywords.h"

#include <cstring>

namespace {

constexpr uint32_t ALL = K18_ARCH_ALL;
constexpr uint32_t XONLY = K18_ARCH_KOR18X;
constexpr uint32_t C = K18_ST_C, DC = K18_ST_DC, Z = K18_ST_Z, OV = K18_ST_OV, N = K18_ST_N;
constexpr uint32_t ARITH = C | DC | Z | OV | N;

// An instruction: mnemonic, token, opcode word, architectures, STATUS bits
// written and read.
constexpr KwEntry instr(const char *name, uint16_t token, uint16_t opcode, uint32_t arch,
                        uint32_t written, uint32_t read) {
  return KwEntry{.kw_name = name,
                 .kw_token = token,
                 .kw_value = opcode,
                 .kw_arch = arch,
                 .kw_written = written,
                 .kw_read = read};
}
// A directive: present on every KOR18 chip.
constexpr KwEntry directive(const char *name, uint16_t token, uint16_t value = 0) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value, .kw_arch = ALL};
}
// A word that is no statement (operator, function, radix, register word,
// the entries of the smaller tables).
constexpr KwEntry word(const char *name, uint16_t token, uint16_t value = 0) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value};
}

constexpr KwEntry kMain[] = {
    word("nul", K18_NUL, 8),
    // Operators and functions; the values are the expression operator codes.
    word("float24", K18_FUNCTION, 26),
    word("normalize32", K18_FUNCTION, 27),
    word("defined", K18_DEFINED, 0),
    word("low", K18_FUNCTION, 20),
    word("high", K18_FUNCTION, 21),
    word("highword", K18_FUNCTION, 22),
    word("seg", K18_FUNCTION, 14),
    word("mod", K18_DIVISION, 10),
    word("shl", K18_SHIFT, 15),
    word("shr", K18_SHIFT, 16),
    word("rol", K18_SHIFT, 24),
    word("ror", K18_SHIFT, 23),
    word("eq", K18_RELATION, 3),
    word("=", K18_RELATION, 3),
    word("ne", K18_RELATION, 12),
    word("<>", K18_RELATION, 12),
    word("gt", K18_RELATION, 6),
    word(">", K18_RELATION, 6),
    word("ge", K18_RELATION, 5),
    word(">=", K18_RELATION, 5),
    word("lt", K18_RELATION, 8),
    word("<", K18_RELATION, 8),
    word("le", K18_RELATION, 7),
    word("<=", K18_RELATION, 7),
    word("not", K18_COMPLEMENT, 19),
    word("^", K18_AND_CLASS, 18),
    word("&", K18_AND_CLASS, 1),
    word("and", K18_AND_CLASS, 1),
    word("|", K18_AND_CLASS, 25),
    // Radix words.
    word("hex", K18_RADIX_WORD, 16),
    word("dec", K18_RADIX_WORD, 10),
    word("oct", K18_RADIX_WORD, 8),
    // Instructions.
    instr("addwf", K18_ADDWF, 0x2400, ALL, ARITH, 0),
    instr("addwfc", K18_ADDWF, 0x2000, ALL, ARITH, C),
    instr("andwf", K18_ANDWF, 0x1400, ALL, Z | N, 0),
    instr("iorwf", K18_ANDWF, 0x1000, ALL, Z | N, 0),
    instr("xorwf", K18_ANDWF, 0x1800, ALL, Z | N, 0),
    instr("comf", K18_COMF, 0x1C00, ALL, Z | N, 0),
    instr("decf", K18_COMF, 0x0400, ALL, ARITH, 0),
    instr("decfsz", K18_DECFSZ, 0x2C00, ALL, 0, 0),
    instr("dcfsnz", K18_DECFSZ, 0x4C00, ALL, 0, 0),
    instr("incf", K18_COMF, 0x2800, ALL, ARITH, 0),
    instr("incfsz", K18_DECFSZ, 0x3C00, ALL, 0, 0),
    instr("infsnz", K18_DECFSZ, 0x4800, ALL, 0, 0),
    instr("movf", K18_MOVF, 0x5000, ALL, Z | N, 0),
    instr("rlcf", K18_RLCF, 0x3400, ALL, C | Z | N, C),
    instr("rlncf", K18_RLCF, 0x4400, ALL, Z | N, 0),
    instr("rrcf", K18_RLCF, 0x3000, ALL, C | Z | N, C),
    instr("rrncf", K18_RLCF, 0x4000, ALL, Z | N, 0),
    instr("subwf", K18_SUBWF, 0x5C00, ALL, ARITH, 0),
    instr("subwfb", K18_SUBWF, 0x5800, ALL, ARITH, C),
    instr("subfwb", K18_SUBWF, 0x5400, ALL, ARITH, C),
    instr("swapf", K18_SWAPF, 0x3800, ALL, 0, 0),
    instr("movff", K18_MOVFF, 0xC000, ALL, 0, 0),
    instr("movffl", K18_MOVFFL, 0x0060, XONLY, 0, 0),
    instr("bc", K18_BCC, 0xE200, ALL, 0, C),
    instr("bmi", K18_BCC, 0xE600, ALL, 0, N),
    instr("bnc", K18_BCC, 0xE300, ALL, 0, C),
    instr("bn", K18_BCC, 0xE600, ALL, 0, N),
    instr("bnn", K18_BCC, 0xE700, ALL, 0, N),
    instr("bnv", K18_BCC, 0xE500, ALL, 0, OV),
    instr("bnov", K18_BCC, 0xE500, ALL, 0, OV),
    instr("bnz", K18_BCC, 0xE100, ALL, 0, Z),
    instr("bz", K18_BCC, 0xE000, ALL, 0, Z),
    instr("bov", K18_BCC, 0xE400, ALL, 0, OV),
    instr("bra", K18_BRA, 0xD000, ALL, 0, 0),
    instr("rcall", K18_RCALL, 0xD800, ALL, 0, 0),
    instr("clrf", K18_CLRF, 0x6A00, ALL, Z, 0),
    instr("setf", K18_CLRF, 0x6800, ALL, 0, 0),
    instr("negf", K18_CLRF, 0x6C00, ALL, ARITH, 0),
    instr("movwf", K18_MOVWF, 0x6E00, ALL, 0, 0),
    instr("cpfseq", K18_CPFSEQ, 0x6200, ALL, 0, 0),
    instr("cpfsgt", K18_CPFSEQ, 0x6400, ALL, 0, 0),
    instr("cpfslt", K18_CPFSEQ, 0x6000, ALL, 0, 0),
    instr("tstfsz", K18_CPFSEQ, 0x6600, ALL, 0, 0),
    instr("mulwf", K18_MULWF, 0x0200, ALL, 0, 0),
    instr("tblrd", K18_TBLRD, 0x0008, ALL, 0, 0),
    instr("tblwt", K18_TBLRD, 0x000C, ALL, 0, 0),
    instr("tblwtpostinc", K18_TBLRDPOSTINC, 0x000D, ALL, 0, 0),
    instr("tblwtpostdec", K18_TBLRDPOSTINC, 0x000E, ALL, 0, 0),
    instr("tblwtpreinc", K18_TBLRDPOSTINC, 0x000F, ALL, 0, 0),
    instr("tblrdpostdec", K18_TBLRDPOSTINC, 0x000A, ALL, 0, 0),
    instr("tblrdpostinc", K18_TBLRDPOSTINC, 0x0009, ALL, 0, 0),
    instr("tblrdpreinc", K18_TBLRDPOSTINC, 0x000B, ALL, 0, 0),
    instr("daw", K18_NOP, 0x0007, ALL, C, C | DC),
    instr("clrw", K18_NOP, 0x6AF3, ALL, Z, 0),
    instr("clrwdt", K18_NOP, 0x0004, ALL, 0, 0),
    instr("halt", K18_NOP, 0x0001, ALL, 0, 0),
    instr("nop", K18_NOP, 0xF000, ALL, 0, 0),
    instr("nop2", K18_NOP, 0xFFFF, ALL, 0, 0),
    instr("sleep", K18_NOP, 0x0003, ALL, 0, 0),
    instr("reset", K18_NOP, 0x00FF, ALL, ARITH, 0),
    instr("trap", K18_TRAP, 0x0000, ALL, 0, 0),
    instr("tret", K18_TRET, 0x00E1, ALL, 0, 0),
    instr("dboff", K18_DBOFF, 0x0070, ALL, 0, 0),
    instr("dbout", K18_DBOFF, 0x0071, ALL, 0, 0),
    instr("extexit", K18_DBOFF, 0x0072, ALL, 0, 0),
    instr("dbin", K18_DBOFF, 0x0073, ALL, 0, 0),
    instr("push", K18_PUSH, 0x0005, ALL, 0, 0),
    instr("pop", K18_PUSH, 0x0006, ALL, 0, 0),
    instr("retfie", K18_RETFIE, 0x0010, ALL, 0, 0),
    instr("return", K18_RETFIE, 0x0012, ALL, 0, 0),
    instr("bcf", K18_BCF, 0x9000, ALL, 0, 0),
    instr("bsf", K18_BCF, 0x8000, ALL, 0, 0),
    instr("btfsc", K18_BTFSC, 0xB000, ALL, 0, 0),
    instr("btfss", K18_BTFSC, 0xA000, ALL, 0, 0),
    instr("btg", K18_BCF, 0x7000, ALL, 0, 0),
    instr("addlw", K18_ADDLW, 0x0F00, ALL, ARITH, 0),
    instr("sublw", K18_ADDLW, 0x0800, ALL, ARITH, 0),
    instr("andlw", K18_ADDLW, 0x0B00, ALL, Z | N, 0),
    instr("iorlw", K18_ADDLW, 0x0900, ALL, Z | N, 0),
    instr("mullw", K18_ADDLW, 0x0D00, ALL, 0, 0),
    instr("movlw", K18_MOVLW, 0x0E00, ALL, 0, 0),
    instr("xorlw", K18_ADDLW, 0x0A00, ALL, Z | N, 0),
    instr("setcnt", K18_SETCNT, 0x0140, ALL, 0, 0),
    instr("retlw", K18_RETLW, 0x0C00, ALL, 0, 0),
    instr("call", K18_CALL, 0xEC00, ALL, 0, 0),
    instr("fcall", K18_CALL, 0xEC00, ALL, 0, 0),
    instr("callw", K18_CALLW, 0x0014, XONLY, 0, 0),
    instr("lfsr", K18_LFSR, 0xEE00, ALL, 0, 0),
    instr("addfsr", K18_ADDFSR, 0xE800, XONLY, 0, 0),
    instr("subfsr", K18_ADDFSR, 0xE900, XONLY, 0, 0),
    instr("goto", K18_GOTO, 0xEF00, ALL, 0, 0),
    instr("ljmp", K18_GOTO, 0xEF00, ALL, 0, 0),
    instr("movlb", K18_MOVLB, 0x0100, ALL, 0, 0),
    instr("addulnk", K18_ADDULNK, 0xE8C0, ALL, 0, 0),
    instr("movsf", K18_MOVSF, 0xEB00, ALL, 0, 0),
    instr("movsfl", K18_MOVSFL, 0x0002, ALL, 0, 0),
    instr("movss", K18_MOVSS, 0xEB80, ALL, 0, 0),
    instr("pushl", K18_PUSHL, 0xEA00, ALL, 0, 0),
    instr("subulnk", K18_ADDULNK, 0xE9C0, ALL, 0, 0),
    // Destination and access words; the empty name stands for an access
    // operand that was not written.
    word("w", K18_W),
    word("f", K18_F),
    word("b", K18_ACC_B),
    word("c", K18_ACC_C),
    word("a", K18_ACC_A),
    word("", K18_ACC_NONE),
    // Directives.
    directive("banksel", K18_BANKSEL),
    directive("pagesel", K18_PAGESEL),
    directive("public", K18_PUBLIC),
    directive("extrn", K18_EXTRN),
    directive("global", K18_GLOBAL),
    directive("end", K18_END),
    directive("org", K18_ORG),
    directive("equ", K18_EQU),
    directive("set", K18_SET),
    directive("db", K18_DB, 1),
    directive("dw", K18_DB, 2),
    directive("ddw", K18_DB, 4),
    directive("ds", K18_DS),
    directive("dabs", K18_DABS),
    directive("if", K18_IF),
    directive("else", K18_ELSE),
    directive("elsif", K18_ELSIF),
    directive("endif", K18_ENDIF),
    directive("psect", K18_PSECT),
    directive("line", K18_LINE),
    directive("file", K18_FILE),
    directive("signat", K18_SIGNAT),
    directive("fncall", K18_FNCALL),
    directive("fnbreak", K18_FNBREAK),
    directive("fnconf", K18_FNCONF),
    directive("fnalign", K18_FNALIGN),
    directive("fnarg", K18_FNARG),
    directive("fnindir", K18_FNINDIR),
    directive("fnaddr", K18_FNADDR),
    directive("fnsize", K18_FNSIZE),
    directive("fnroot", K18_FNROOT),
    directive("processor", K18_PROCESSOR),
    directive("opt", K18_OPT),
    directive("include", K18_INCLUDE, 1),
    directive("messg", K18_MESSG, 0),
    directive("error", K18_MESSG, 1),
    directive("align", K18_ALIGN),
    directive("__badram", K18_BADRAM, 0),
    directive("__badrom", K18_BADRAM, 1),
    directive("__maxram", K18_MAXRAM, 0),
    directive("__maxrom", K18_MAXRAM, 1),
    directive("config", K18_CONFIG),
    directive("radix", K18_RADIX),
    directive("asmopt", K18_ASMOPT),
    directive("callstack", K18_CALLSTACK, 1),
    directive("pagelength", K18_PAGELENGTH, 1),
    directive("pagewidth", K18_PAGEWIDTH, 1),
    directive("cond", K18_COND, 1),
    directive("nocond", K18_COND, 0),
    directive("expand", K18_EXPAND, 1),
    directive("noexpand", K18_EXPAND, 0),
    directive("list", K18_LIST, 1),
    directive("nolist", K18_LIST, 0),
    directive("title", K18_TITLE, 1),
    directive("subtitle", K18_SUBTITLE, 1),
    directive("macro", K18_MACRO),
    directive("endm", K18_ENDM),
    directive("local", K18_LOCAL),
    directive("rept", K18_REPT),
    directive("irp", K18_IRP),
    directive("irpc", K18_IRPC),
    directive("exitm", K18_EXITM),
    // Reserved: no statement accepts it.
    word("df", K18_DF, 4),
};

constexpr KwEntry kPsectFlags[] = {
    word("global", K18_PSECT_FLAG, 0x10),
    word("pure", K18_PSECT_FLAG, 0x20),
    word("ovrld", K18_PSECT_FLAG, 0x40),
    word("abs", K18_PSECT_FLAG, 0x80),
    word("common", K18_PSECT_FLAG, 0x200),
    word("bit", K18_PSECT_FLAG, 0x400),
    word("local", K18_PSECT_FLAG, 0x800),
    word("note", K18_PSECT_FLAG, 0x1000),
    word("reloc", K18_PF_RELOC),
    word("size", K18_PF_SIZE),
    word("class", K18_PF_CLASS),
    word("space", K18_PF_SPACE),
    word("delta", K18_PF_DELTA),
    word("with", K18_PF_WITH),
    word("limit", K18_PF_LIMIT),
    word("inline", K18_PF_INLINE),
    word("keep", K18_PF_KEEP),
    word("noexec", K18_PF_NOEXEC),
    word("optim", K18_PF_OPTIM),
    word("pa", K18_PF_PA),
    word("jump", K18_PF_JUMP),
    word("peep", K18_PF_PEEP),
    word("remove", K18_PF_REMOVE),
    word("lowdata", K18_PF_LOWDATA),
    word("group", K18_PF_GROUP),
    word("mintvg", K18_PF_MINTVG),
    word("codecov", K18_PF_CODECOV),
};

constexpr KwEntry kOpt[] = {
    word("list", K18_LIST, 1),
    word("nolist", K18_LIST, 0),
    word("cond", K18_COND, 1),
    word("nocond", K18_COND, 0),
    word("expand", K18_EXPAND, 1),
    word("noexpand", K18_EXPAND, 0),
    word("include", K18_INCLUDE, 1),
    word("title", K18_TITLE, 1),
    word("subtitle", K18_SUBTITLE, 1),
    word("pagelength", K18_PAGELENGTH, 1),
    word("pagewidth", K18_PAGEWIDTH, 1),
    word("callstack", K18_CALLSTACK, 1),
    word("stack", K18_CALLSTACK, 1),
    word("asmopt_on", K18_OPT_ASMOPT, 1),
    word("asmopt_off", K18_OPT_ASMOPT, 0),
    word("asmopt_push", K18_OPT_ASMOPT_PUSH, 1),
    word("asmopt_pop", K18_OPT_ASMOPT_PUSH, 0),
};

constexpr KwEntry kAsmopt[] = {
    word("on", K18_ASMOPT_ON, 1),
    word("off", K18_ASMOPT_OFF, 0),
    word("push", K18_ASMOPT_PUSH, 2),
    word("pop", K18_ASMOPT_POP, 3),
};

constexpr KwEntry kList[] = {
    word("c", K18_LIST_C),     word("t", K18_LIST_T), word("r", K18_LIST_R),
    word("n", K18_LIST_N),     word("p", K18_LIST_P), word("on", K18_LIST_ON),
    word("off", K18_LIST_OFF),
};

constexpr auto kMainHash = kw_makeTable<409>(kMain, true);
constexpr auto kPsectFlagHash = kw_makeTable<59>(kPsectFlags, false);
constexpr auto kOptHash = kw_makeTable<43>(kOpt, false);
constexpr auto kAsmoptHash = kw_makeTable<11>(kAsmopt, false);
constexpr auto kListHash = kw_makeTable<17>(kList, false);

}  // namespace

const KwTable kor18_mainTable = kMainHash.view(K18_CONFIG);
const KwTable kor18_psectFlagTable = kPsectFlagHash.view();
const KwTable kor18_optTable = kOptHash.view();
const KwTable kor18_asmoptTable = kAsmoptHash.view();
const KwTable kor18_listTable = kListHash.view();

std::span<const KwEntry> kor18_mainEntries() { return kMain; }
std::span<const KwEntry> kor18_psectFlagEntries() { return kPsectFlags; }
std::span<const KwEntry> kor18_optEntries() { return kOpt; }
std::span<const KwEntry> kor18_asmoptEntries() { return kAsmopt; }
std::span<const KwEntry> kor18_listEntries() { return kList; }

const KwEntry *kor18_findKeyword(const char *word) {
  return kw_findAnyCase(kor18_mainTable, word ? word : "");
}

const KwEntry *kor18_findOp(uint32_t kind, uint32_t subop) {
  uint32_t mask = 0xFFFF;
  if (kind == K18_RETFIE)
    mask &= ~uint32_t{K18_FAST_RETURN};
  else if (kind == K18_LFSR)
    mask &= ~uint32_t{0x30};
  else if (kind == K18_TBLRD)
    mask &= ~uint32_t{3};
  for (const KwEntry &e : kMain)
    if (e.kw_token == kind && e.kw_value == (subop & mask)) return &e;
  return nullptr;
}

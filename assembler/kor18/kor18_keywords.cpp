/*
 * Holds the words of the KOR18 assembler as constant rows and answers lookups on them in both
 * directions. A spelling leads through a hash table to a row, whose token and value the parser
 * uses; a node's kind and opcode lead back to a row through kor18_findOp. The main rows also
 * yield, at compile time, one operand format per token, which kor18_format and kor18_formatInfo
 * read. Parsing, reverse lookup and formats thus rest on the same rows, so a new instruction
 * starts as a row of the main table.
 */
#include "kor18_keywords.h"

#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

constexpr uint32_t ALL = K18_ARCH_ALL;
// Rows with XONLY exist on KOR18X alone: movffl, callw, addfsr and subfsr. For the last three the
// grammar leaves out the processor check when the extended set is selected.
constexpr uint32_t XONLY = K18_ARCH_KOR18X;
constexpr uint32_t C = K18_ST_C, DC = K18_ST_DC, Z = K18_ST_Z, OV = K18_ST_OV, N = K18_ST_N;
// All five STATUS bits together. A row with ARITH counts as changing each of them, while clrf, for
// example, lists Z alone. op_status_written hands these masks on unchanged, so a bit left out here
// tells its callers that the flag survives the instruction.
constexpr uint32_t ARITH = C | DC | Z | OV | N;

// An instruction: mnemonic, token, opcode word (every operand field 0),
// architectures, STATUS bits written and read, operand format.
constexpr KwEntry instr(const char *name, uint16_t token, uint16_t opcode, uint32_t arch,
                        uint32_t written, uint32_t read, Kor18Format format) {
  // The opcode lands in kw_value, the field in which directives keep a variant number, and travels
  // from there into a node's op_subop. Operand fields must be 0 because the grammar ORs bits such
  // as the table mode or the FSR number into them, and kor18_findOp clears those bits again before
  // comparing.
  return KwEntry{.kw_name = name,
                 .kw_token = token,
                 .kw_value = opcode,
                 .kw_arch = arch,
                 .kw_written = written,
                 .kw_read = read,
                 .kw_format = format};
}
// A directive: present on every KOR18 chip; banksel and pagesel have an
// operand format of their own.
constexpr KwEntry directive(const char *name, uint16_t token, uint16_t value = 0,
                            Kor18Format format = K18F_NONE) {
  // The value tells apart directives that share a token: db, dw and ddw are all K18_DB with 1, 2
  // and 4. A format other than K18F_NONE is what lets banksel and pagesel be handled in the
  // grammar's instruction(), which answers K18F_NONE with a parse error.
  return KwEntry{
      .kw_name = name, .kw_token = token, .kw_value = value, .kw_arch = ALL, .kw_format = format};
}
// A word that is no statement (operator, function, radix, register word,
// the entries of the smaller tables).
constexpr KwEntry word(const char *name, uint16_t token, uint16_t value = 0) {
  return KwEntry{.kw_name = name, .kw_token = token, .kw_value = value};
}

// Rows that share a token form a family told apart by value: addwf and addwfc are both K18_ADDWF,
// with 0x2400 and 0x2000. Such a family must have one operand format, or the file does not
// compile; this is why tblwtpostinc has a token other than that of tblwt, whose operand is written
// out. Order matters among rows with equal token and value, since kor18_findOp returns the first:
// bmi stands before bn, so a node with 0xE600 is named bmi. Put an alias after the name that
// listings should show.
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
    instr("addwf", K18_ADDWF, 0x2400, ALL, ARITH, 0, K18F_FILE_DEST),
    instr("addwfc", K18_ADDWF, 0x2000, ALL, ARITH, C, K18F_FILE_DEST),
    instr("andwf", K18_ANDWF, 0x1400, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("iorwf", K18_ANDWF, 0x1000, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("xorwf", K18_ANDWF, 0x1800, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("comf", K18_COMF, 0x1C00, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("decf", K18_COMF, 0x0400, ALL, ARITH, 0, K18F_FILE_DEST),
    instr("decfsz", K18_DECFSZ, 0x2C00, ALL, 0, 0, K18F_FILE_DEST_SKIP),
    instr("dcfsnz", K18_DECFSZ, 0x4C00, ALL, 0, 0, K18F_FILE_DEST_SKIP),
    instr("incf", K18_COMF, 0x2800, ALL, ARITH, 0, K18F_FILE_DEST),
    instr("incfsz", K18_DECFSZ, 0x3C00, ALL, 0, 0, K18F_FILE_DEST_SKIP),
    instr("infsnz", K18_DECFSZ, 0x4800, ALL, 0, 0, K18F_FILE_DEST_SKIP),
    instr("movf", K18_MOVF, K18_MOVF_WORD, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("rlcf", K18_RLCF, 0x3400, ALL, C | Z | N, C, K18F_FILE_DEST),
    instr("rlncf", K18_RLCF, 0x4400, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("rrcf", K18_RLCF, 0x3000, ALL, C | Z | N, C, K18F_FILE_DEST),
    instr("rrncf", K18_RLCF, 0x4000, ALL, Z | N, 0, K18F_FILE_DEST),
    instr("subwf", K18_SUBWF, 0x5C00, ALL, ARITH, 0, K18F_FILE_DEST),
    instr("subwfb", K18_SUBWF, 0x5800, ALL, ARITH, C, K18F_FILE_DEST),
    instr("subfwb", K18_SUBWF, 0x5400, ALL, ARITH, C, K18F_FILE_DEST),
    instr("swapf", K18_SWAPF, 0x3800, ALL, 0, 0, K18F_FILE_DEST),
    instr("movff", K18_MOVFF, 0xC000, ALL, 0, 0, K18F_MOVE_FF),
    instr("movffl", K18_MOVFFL, K18_MOVFFL_WORD, XONLY, 0, 0, K18F_MOVE_FF_LONG),
    instr("bc", K18_BCC, 0xE200, ALL, 0, C, K18F_COND_BRANCH),
    instr("bmi", K18_BCC, 0xE600, ALL, 0, N, K18F_COND_BRANCH),
    instr("bnc", K18_BCC, 0xE300, ALL, 0, C, K18F_COND_BRANCH),
    instr("bn", K18_BCC, 0xE600, ALL, 0, N, K18F_COND_BRANCH),
    instr("bnn", K18_BCC, 0xE700, ALL, 0, N, K18F_COND_BRANCH),
    instr("bnv", K18_BCC, 0xE500, ALL, 0, OV, K18F_COND_BRANCH),
    instr("bnov", K18_BCC, 0xE500, ALL, 0, OV, K18F_COND_BRANCH),
    instr("bnz", K18_BCC, 0xE100, ALL, 0, Z, K18F_COND_BRANCH),
    instr("bz", K18_BCC, 0xE000, ALL, 0, Z, K18F_COND_BRANCH),
    instr("bov", K18_BCC, 0xE400, ALL, 0, OV, K18F_COND_BRANCH),
    instr("bra", K18_BRA, K18_BRA_WORD, ALL, 0, 0, K18F_BRANCH),
    instr("rcall", K18_RCALL, K18_RCALL_WORD, ALL, 0, 0, K18F_BRANCH),
    instr("clrf", K18_CLRF, K18_CLRF_WORD, ALL, Z, 0, K18F_FILE_CLEAR),
    instr("setf", K18_CLRF, 0x6800, ALL, 0, 0, K18F_FILE_CLEAR),
    instr("negf", K18_CLRF, 0x6C00, ALL, ARITH, 0, K18F_FILE_CLEAR),
    instr("movwf", K18_MOVWF, 0x6E00, ALL, 0, 0, K18F_FILE_MOVE),
    instr("cpfseq", K18_CPFSEQ, 0x6200, ALL, 0, 0, K18F_FILE_COMPARE),
    instr("cpfsgt", K18_CPFSEQ, 0x6400, ALL, 0, 0, K18F_FILE_COMPARE),
    instr("cpfslt", K18_CPFSEQ, 0x6000, ALL, 0, 0, K18F_FILE_COMPARE),
    instr("tstfsz", K18_CPFSEQ, 0x6600, ALL, 0, 0, K18F_FILE_COMPARE),
    instr("mulwf", K18_MULWF, 0x0200, ALL, 0, 0, K18F_FILE_ACCESS),
    instr("tblrd", K18_TBLRD, 0x0008, ALL, 0, 0, K18F_TABLE),
    instr("tblwt", K18_TBLRD, 0x000C, ALL, 0, 0, K18F_TABLE),
    instr("tblwtpostinc", K18_TBLRDPOSTINC, 0x000D, ALL, 0, 0, K18F_TABLE_MODE),
    instr("tblwtpostdec", K18_TBLRDPOSTINC, 0x000E, ALL, 0, 0, K18F_TABLE_MODE),
    instr("tblwtpreinc", K18_TBLRDPOSTINC, 0x000F, ALL, 0, 0, K18F_TABLE_MODE),
    instr("tblrdpostdec", K18_TBLRDPOSTINC, 0x000A, ALL, 0, 0, K18F_TABLE_MODE),
    instr("tblrdpostinc", K18_TBLRDPOSTINC, 0x0009, ALL, 0, 0, K18F_TABLE_MODE),
    instr("tblrdpreinc", K18_TBLRDPOSTINC, 0x000B, ALL, 0, 0, K18F_TABLE_MODE),
    instr("daw", K18_NOP, 0x0007, ALL, C, C | DC, K18F_CONTROL),
    instr("clrw", K18_NOP, K18_CLRW_WORD, ALL, Z, 0, K18F_CONTROL),
    instr("clrwdt", K18_NOP, 0x0004, ALL, 0, 0, K18F_CONTROL),
    instr("halt", K18_NOP, 0x0001, ALL, 0, 0, K18F_CONTROL),
    instr("nop", K18_NOP, K18_NOP_WORD, ALL, 0, 0, K18F_CONTROL),
    instr("nop2", K18_NOP, K18_NOP2_WORD, ALL, 0, 0, K18F_CONTROL),
    instr("sleep", K18_NOP, 0x0003, ALL, 0, 0, K18F_CONTROL),
    instr("reset", K18_NOP, 0x00FF, ALL, ARITH, 0, K18F_CONTROL),
    instr("trap", K18_TRAP, 0x0000, ALL, 0, 0, K18F_TRAP),
    instr("tret", K18_TRET, 0x00E1, ALL, 0, 0, K18F_PLAIN),
    instr("dboff", K18_DBOFF, 0x0070, ALL, 0, 0, K18F_PLAIN),
    instr("dbout", K18_DBOFF, 0x0071, ALL, 0, 0, K18F_PLAIN),
    instr("extexit", K18_DBOFF, 0x0072, ALL, 0, 0, K18F_PLAIN),
    instr("dbin", K18_DBOFF, 0x0073, ALL, 0, 0, K18F_PLAIN),
    instr("push", K18_PUSH, 0x0005, ALL, 0, 0, K18F_STACK),
    instr("pop", K18_PUSH, 0x0006, ALL, 0, 0, K18F_STACK),
    instr("retfie", K18_RETFIE, 0x0010, ALL, 0, 0, K18F_RETURN),
    instr("return", K18_RETFIE, 0x0012, ALL, 0, 0, K18F_RETURN),
    instr("bcf", K18_BCF, 0x9000, ALL, 0, 0, K18F_BIT),
    instr("bsf", K18_BCF, 0x8000, ALL, 0, 0, K18F_BIT),
    instr("btfsc", K18_BTFSC, 0xB000, ALL, 0, 0, K18F_BIT_TEST),
    instr("btfss", K18_BTFSC, 0xA000, ALL, 0, 0, K18F_BIT_TEST),
    instr("btg", K18_BCF, 0x7000, ALL, 0, 0, K18F_BIT),
    instr("addlw", K18_ADDLW, 0x0F00, ALL, ARITH, 0, K18F_LITERAL),
    instr("sublw", K18_ADDLW, 0x0800, ALL, ARITH, 0, K18F_LITERAL),
    instr("andlw", K18_ADDLW, 0x0B00, ALL, Z | N, 0, K18F_LITERAL),
    instr("iorlw", K18_ADDLW, 0x0900, ALL, Z | N, 0, K18F_LITERAL),
    instr("mullw", K18_ADDLW, 0x0D00, ALL, 0, 0, K18F_LITERAL),
    instr("movlw", K18_MOVLW, 0x0E00, ALL, 0, 0, K18F_LITERAL),
    instr("xorlw", K18_ADDLW, 0x0A00, ALL, Z | N, 0, K18F_LITERAL),
    instr("setcnt", K18_SETCNT, 0x0140, ALL, 0, 0, K18F_COUNT),
    instr("retlw", K18_RETLW, 0x0C00, ALL, 0, 0, K18F_LITERAL),
    instr("call", K18_CALL, 0xEC00, ALL, 0, 0, K18F_CALL),
    instr("fcall", K18_CALL, 0xEC00, ALL, 0, 0, K18F_CALL),
    instr("callw", K18_CALLW, 0x0014, XONLY, 0, 0, K18F_CONTROL_EXTENDED),
    instr("lfsr", K18_LFSR, K18_LFSR_WORD, ALL, 0, 0, K18F_LOAD_FSR),
    instr("addfsr", K18_ADDFSR, 0xE800, XONLY, 0, 0, K18F_ADD_FSR),
    instr("subfsr", K18_ADDFSR, 0xE900, XONLY, 0, 0, K18F_ADD_FSR),
    instr("goto", K18_GOTO, K18_GOTO_WORD, ALL, 0, 0, K18F_JUMP),
    instr("ljmp", K18_GOTO, K18_GOTO_WORD, ALL, 0, 0, K18F_JUMP),
    instr("movlb", K18_MOVLB, K18_MOVLB_WORD, ALL, 0, 0, K18F_BANK),
    instr("addulnk", K18_ADDULNK, 0xE8C0, ALL, 0, 0, K18F_STACK_OFFSET),
    instr("movsf", K18_MOVSF, 0xEB00, ALL, 0, 0, K18F_STACK_TO_FILE),
    instr("movsfl", K18_MOVSFL, 0x0002, ALL, 0, 0, K18F_STACK_TO_FILE_LONG),
    instr("movss", K18_MOVSS, 0xEB80, ALL, 0, 0, K18F_STACK_TO_STACK),
    instr("pushl", K18_PUSHL, 0xEA00, ALL, 0, 0, K18F_STACK_LITERAL),
    instr("subulnk", K18_ADDULNK, 0xE9C0, ALL, 0, 0, K18F_STACK_OFFSET),
    // Destination and access words; the empty name stands for an access
    // operand that was not written.
    word("w", K18_W),
    word("f", K18_F),
    word("b", K18_ACC_B),
    word("c", K18_ACC_C),
    word("a", K18_ACC_A),
    word("", K18_ACC_NONE),
    // Directives.
    directive("banksel", K18_BANKSEL, 0, K18F_BANK_SELECT),
    directive("pagesel", K18_PAGESEL, 0, K18F_PAGE_SELECT),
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

// The rows with K18_PSECT_FLAG carry one distinct bit each, so several can be held in one word:
// global and pure together are 0x10 | 0x20 = 0x30. The other rows have a token of their own and
// leave the value 0. The table is separate from the main one because words such as global and
// local are directives there and flags here. A new plain flag must take a bit that no other row
// uses.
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

// The rows reuse the tokens of the directives with the same names, so "opt title" and "title"
// reach the grammar as one symbol. Where a word has an opposite, the value is 1 for the positive
// form and 0 for the other, as in list and nolist. stack is a second spelling of callstack with
// the same token and value.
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

// Each word has its own token as well as its own value, unlike the asmopt_ words of the opt table,
// which come in pairs on one token and differ only in a value of 1 or 0.
constexpr KwEntry kAsmopt[] = {
    word("on", K18_ASMOPT_ON, 1),
    word("off", K18_ASMOPT_OFF, 0),
    word("push", K18_ASMOPT_PUSH, 2),
    word("pop", K18_ASMOPT_POP, 3),
};

// Kept apart from the main table because c is an access word there and a list option here.
constexpr KwEntry kList[] = {
    word("c", K18_LIST_C),     word("t", K18_LIST_T), word("r", K18_LIST_R),
    word("n", K18_LIST_N),     word("p", K18_LIST_P), word("on", K18_LIST_ON),
    word("off", K18_LIST_OFF),
};

// The format of each token, taken from the rows of the main table.  Rows
// of one token with different formats do not compile.
constexpr uint32_t kFirstToken = K18_SUBWF;
// The two bounds span the token numbers that kFormats covers, one byte for each number. The range
// runs past the instructions to the psect flag tokens, which have no row in kMain and so keep the
// format K18F_NONE. A row of kMain with a token outside the bounds stops the compilation, and then
// the bound has to move.
constexpr uint32_t kLastToken = K18_PF_CODECOV;

// Walks the main rows once and notes the format of each token. It is evaluated while compiling, to
// initialise kFormats, so a throw that is reached does not happen at run time: it makes the
// initialiser non-constant and the compiler rejects it.
constexpr std::array<uint8_t, kLastToken - kFirstToken + 1> formatsOfTokens() {
  // Tokens without a main row keep this 0, which is K18F_NONE, the first row of kFormatInfo.
  std::array<uint8_t, kLastToken - kFirstToken + 1> formats{};
  // A separate mark is needed because 0 is a format too. Without it the first row of a token, say
  // addwf with K18F_FILE_DEST, would be compared with the initial 0 and taken for a conflict.
  std::array<bool, kLastToken - kFirstToken + 1> seen{};
  for (const KwEntry &e : kMain) {
    if (e.kw_token < kFirstToken || e.kw_token > kLastToken)
      throw std::logic_error("token out of range");
    size_t i = e.kw_token - kFirstToken;
    // Checked before the entry is written: the second row of a token, such as addwfc after addwf,
    // has to bring the format already noted.
    if (seen[i] && formats[i] != e.kw_format)
      throw std::logic_error("rows of one token with different operand formats");
    seen[i] = true;
    // One byte is enough: the formats run from 0 to K18F_TRAP, which is one for each of the 35
    // rows of kFormatInfo.
    formats[i] = e.kw_format;
  }
  return formats;
}
constexpr auto kFormats = formatsOfTokens();

// The facts of each format, in the order of the enumeration.
constexpr Kor18FormatInfo kFormatInfo[] = {
    {.fi_format = K18F_NONE},
    {.fi_format = K18F_FILE_DEST, .fi_words = 1, .fi_data = true},
    {.fi_format = K18F_FILE_DEST_SKIP, .fi_words = 1, .fi_data = true, .fi_skip = true},
    {.fi_format = K18F_FILE_MOVE, .fi_words = 1, .fi_data = true},
    {.fi_format = K18F_FILE_ACCESS, .fi_words = 1, .fi_data = true},
    {.fi_format = K18F_FILE_COMPARE, .fi_words = 1, .fi_data = true, .fi_skip = true},
    {.fi_format = K18F_FILE_CLEAR, .fi_words = 1, .fi_data = true},
    {.fi_format = K18F_BIT, .fi_words = 1, .fi_data = true},
    {.fi_format = K18F_BIT_TEST, .fi_words = 1, .fi_data = true, .fi_skip = true},
    {.fi_format = K18F_MOVE_FF},
    {.fi_format = K18F_MOVE_FF_LONG, .fi_words = 3},
    {.fi_format = K18F_BRANCH, .fi_words = 1, .fi_transfer = true},
    {.fi_format = K18F_COND_BRANCH, .fi_transfer = true},
    {.fi_format = K18F_JUMP, .fi_transfer = true},
    {.fi_format = K18F_CALL, .fi_transfer = true},
    {.fi_format = K18F_RETURN, .fi_words = 1},
    {.fi_format = K18F_LITERAL, .fi_words = 1},
    {.fi_format = K18F_BANK, .fi_words = 1},
    {.fi_format = K18F_BANK_SELECT, .fi_words = 1},
    {.fi_format = K18F_PAGE_SELECT},
    {.fi_format = K18F_COUNT, .fi_words = 1},
    {.fi_format = K18F_STACK_OFFSET, .fi_words = 1},
    {.fi_format = K18F_STACK_LITERAL, .fi_words = 1},
    {.fi_format = K18F_LOAD_FSR, .fi_words = 2},
    {.fi_format = K18F_ADD_FSR, .fi_words = 1},
    {.fi_format = K18F_STACK_TO_FILE, .fi_words = 2},
    {.fi_format = K18F_STACK_TO_FILE_LONG, .fi_words = 3},
    {.fi_format = K18F_STACK_TO_STACK, .fi_words = 2},
    {.fi_format = K18F_TABLE, .fi_words = 1},
    {.fi_format = K18F_TABLE_MODE},
    {.fi_format = K18F_CONTROL},
    {.fi_format = K18F_CONTROL_EXTENDED, .fi_words = 1},
    {.fi_format = K18F_STACK, .fi_words = 1, .fi_transfer = true},
    {.fi_format = K18F_PLAIN, .fi_words = 1},
    {.fi_format = K18F_TRAP, .fi_words = 1},
};

// kor18_formatInfo uses the format number as the index into kFormatInfo, so each row must stand at
// the position of its own enumerator. A row inserted in the wrong place would silently give later
// formats the word counts and skip flags of their neighbours.
constexpr bool formatInfoInOrder() {
  for (size_t i = 0; i < std::size(kFormatInfo); ++i)
    if (kFormatInfo[i].fi_format != i) return false;
  // The loop alone would accept a table whose last rows are absent. K18F_TRAP is taken as the last
  // format, so a format added behind it needs a row above and its name here.
  return std::size(kFormatInfo) == K18F_TRAP + 1;
}
static_assert(formatInfoInOrder(), "one row per format, in the order of Kor18Format");

// Built while compiling from the rows above. They have static storage, so the views published
// below stay usable for the whole run, and nothing has to be set up before the first lookup.
constexpr auto kMainHash = kw_makeTable<409>(kMain, true);
constexpr auto kPsectFlagHash = kw_makeTable<59>(kPsectFlags, false);
constexpr auto kOptHash = kw_makeTable<43>(kOpt, false);
constexpr auto kAsmoptHash = kw_makeTable<11>(kAsmopt, false);
constexpr auto kListHash = kw_makeTable<17>(kList, false);

}  // namespace

// These five objects are what other files see; the rows and the hash tables stay in the unnamed
// namespace. kor18_language refers to them by address.
const KwTable kor18_mainTable = kMainHash.view(K18_CONFIG);
const KwTable kor18_psectFlagTable = kPsectFlagHash.view();
const KwTable kor18_optTable = kOptHash.view();
const KwTable kor18_asmoptTable = kAsmoptHash.view();
const KwTable kor18_listTable = kListHash.view();

// The spans show the raw rows in source order, aliases included, for callers that go through a
// whole table instead of looking up one word. They point at static arrays, so they can be kept
// without copying.
std::span<const KwEntry> kor18_mainEntries() { return kMain; }
std::span<const KwEntry> kor18_psectFlagEntries() { return kPsectFlags; }
std::span<const KwEntry> kor18_optEntries() { return kOpt; }
std::span<const KwEntry> kor18_asmoptEntries() { return kAsmopt; }
std::span<const KwEntry> kor18_listEntries() { return kList; }

// Gives the operand format by a direct index, which is cheap enough to ask for every node. The
// grammar uses it to choose its parsing routine.
Kor18Format kor18_format(uint32_t kind) {
  // Node kinds outside the table, such as the 0 that kor18_inline treats as the end of a node
  // list, must be caught here. kind is unsigned, so for a value below kFirstToken the subtraction
  // would wrap round to a huge index.
  if (kind < kFirstToken || kind > kLastToken) return K18F_NONE;
  return static_cast<Kor18Format>(kFormats[kind - kFirstToken]);
}

// The reference is valid for any kind: an unknown one gets the K18F_NONE row, so callers need no
// check of their own. The index stays in range because kor18_format yields only formats that the
// main rows use or K18F_NONE.
const Kor18FormatInfo &kor18_formatInfo(uint32_t kind) { return kFormatInfo[kor18_format(kind)]; }

const KwEntry *kor18_findKeyword(const char *word) {
  // A null word is looked up as an empty one, so callers may pass a missing string.
  return kw_findAnyCase(kor18_mainTable, word ? word : "");
}

// Goes from a node back to its keyword row by a linear search, so the cost grows with the main
// table; use kor18_format where only the format is needed. Directives can be found too: K18_DB
// with value 2 gives dw. NULL means that no row fits, and callers must allow for it.
const KwEntry *kor18_findOp(uint32_t kind, uint32_t subop) {
  uint32_t mask = 0xFFFF;
  // The grammar puts operand bits into the opcode for these kinds, while the rows hold the bare
  // word, so the bits are cleared before comparing. A table write with mode 1 has 0x000D and leads
  // back to the tblwt row at 0x000C; "return f" loses its fast bit and matches 0x0012. An
  // instruction that gains such bits in the grammar needs its own case here.
  if (kind == K18_RETFIE)
    mask &= ~uint32_t{K18_FAST_RETURN};
  else if (kind == K18_LFSR)
    mask &= ~uint32_t{K18_FSR_NUMBER};
  else if (kind == K18_TBLRD)
    mask &= ~uint32_t{K18_TABLE_MODE};
  // Kind and value must both match, because values repeat between families: K18_AND_CLASS and
  // K18_DB both have a row with value 1.
  for (const KwEntry &e : kMain)
    if (e.kw_token == kind && e.kw_value == (subop & mask)) return &e;
  return nullptr;
}

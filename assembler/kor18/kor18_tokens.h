// kor18_tokens: the token numbers of the KOR18 assembly language.
//
// A keyword's token is also the kind of the node made for its statement
// (AsmNode::op_type), so these numbers appear in node lists, in the
// listing and in the optimiser's tables; they differ from the mid-range
// assembler's.
#ifndef ZV_KOR18_TOKENS_H
#define ZV_KOR18_TOKENS_H

#include <cstdint>

enum Kor18Token : uint16_t {
  // Instruction groups: one token per operand syntax.
  K18_SUBWF = 258,  // subwf subwfb subfwb
  K18_BCF = 259,    // bcf bsf btg
  K18_COND = 260,   // cond nocond
  K18_DB = 262,     // db dw ddw
  K18_DF = 263,
  K18_COMMA = 264,
  K18_MOVF = 265,
  K18_SWAPF = 266,
  K18_RLCF = 267,  // rlcf rlncf rrcf rrncf
  K18_MOVFF = 268,
  K18_MOVFFL = 269,
  K18_CALLW = 270,
  K18_ADDFSR = 271,  // addfsr subfsr
  K18_PUSH = 272,    // push pop
  K18_LFSR = 273,
  K18_BRA = 274,
  K18_BCC = 275,  // the conditional branches
  K18_ACC_B = 276,
  K18_ACC_C = 277,
  K18_ACC_A = 278,
  K18_ACC_NONE = 279,  // no access operand written
  K18_RCALL = 280,
  K18_BTFSC = 281,   // btfsc btfss
  K18_DECFSZ = 282,  // decfsz dcfsnz incfsz infsnz
  K18_ANDWF = 283,   // andwf iorwf xorwf
  K18_COMF = 284,    // comf decf incf
  K18_ADDWF = 285,   // addwf addwfc
  K18_MULWF = 286,
  K18_CPFSEQ = 287,   // cpfseq cpfsgt cpfslt tstfsz
  K18_ADDULNK = 288,  // addulnk subulnk
  K18_MOVSF = 289,
  K18_MOVSFL = 290,
  K18_MOVSS = 291,
  K18_PUSHL = 292,
  K18_DS = 293,
  K18_DABS = 294,
  K18_ELSE = 295,
  K18_ENDIF = 296,
  K18_ENDM = 297,
  K18_END = 298,
  K18_ELSIF = 299,
  K18_EQU = 300,
  K18_EXITM = 301,
  K18_EXTRN = 302,
  K18_FILE = 303,
  K18_FNADDR = 304,
  K18_FNARG = 305,
  K18_FNCALL = 306,
  K18_FNCONF = 307,
  K18_FNINDIR = 308,
  K18_FNROOT = 309,
  K18_FNSIZE = 310,
  K18_F = 311,
  K18_FNBREAK = 312,
  K18_FNALIGN = 313,
  K18_EXPAND = 314,  // expand noexpand
  K18_IF = 315,
  K18_INCLUDE = 316,
  K18_IRP = 317,
  K18_IRPC = 321,
  K18_LINE = 322,
  K18_LIST = 323,   // list nolist
  K18_MESSG = 324,  // messg error
  K18_GOTO = 325,   // goto ljmp
  K18_ADDLW = 326,  // addlw sublw andlw iorlw mullw xorlw
  K18_LOCAL = 327,
  K18_RETFIE = 328,  // retfie return
  K18_CALL = 329,    // call fcall
  K18_RETLW = 330,
  K18_MOVLW = 331,
  K18_MACRO = 332,
  K18_NOP = 333,  // clrw clrwdt daw halt nop nop2 reset sleep
  K18_NUL = 334,
  K18_PAGESEL = 336,
  K18_BANKSEL = 337,
  K18_MOVLB = 338,
  K18_ORG = 339,
  K18_PAGELENGTH = 340,
  K18_PAGEWIDTH = 341,
  K18_PSECT = 343,
  K18_PSECT_FLAG = 344,  // the psect-flag words that carry a bit
  K18_PUBLIC = 345,
  K18_REPT = 346,
  K18_SET = 348,
  K18_SIGNAT = 349,
  K18_SUBTITLE = 351,
  K18_TITLE = 352,
  K18_W = 353,
  K18_CALLSTACK = 357,  // callstack; the OPT control stack
  K18_EOL = 358,
  K18_PROCESSOR = 359,
  K18_MOVWF = 360,
  K18_CLRF = 361,  // clrf setf negf
  K18_TRAP = 362,
  K18_TRET = 363,
  K18_DBOFF = 364,  // dboff dbout extexit dbin
  K18_SETCNT = 365,
  K18_GLOBAL = 366,
  K18_COLON = 367,
  K18_RADIX = 368,
  K18_RADIX_WORD = 369,  // hex dec oct
  K18_PROCNAME = 370,
  K18_LIST_C = 371,
  K18_LIST_T = 372,
  K18_LIST_R = 373,
  K18_LIST_N = 374,
  K18_LIST_P = 376,
  K18_LIST_ON = 377,
  K18_LIST_OFF = 378,
  K18_TBLRD = 380,  // tblrd tblwt
  K18_TBLRDPOSTINC = 382,
  K18_HASH = 383,
  K18_DOLLAR = 384,
  K18_OPT = 385,
  K18_OPT_ASMOPT = 386,       // asmopt_on asmopt_off
  K18_OPT_ASMOPT_PUSH = 387,  // asmopt_push asmopt_pop
  K18_ASMOPT = 390,
  K18_ASMOPT_ON = 391,
  K18_ASMOPT_OFF = 392,
  K18_ASMOPT_PUSH = 393,
  K18_ASMOPT_POP = 394,
  K18_ALIGN = 395,
  K18_BADRAM = 396,  // __badram __badrom
  K18_MAXRAM = 397,  // __maxram __maxrom
  K18_CONFIG = 398,
  K18_STRING = 399,
  K18_COMMENT = 400,
  K18_AND_CLASS = 401,
  K18_OR_CLASS = 402,
  K18_COMPLEMENT = 403,
  K18_EQUALS = 404,
  K18_RELATION = 405,
  K18_MINUS = 406,
  K18_PLUS = 407,
  K18_SHIFT = 408,
  K18_STAR = 409,
  K18_DIVISION = 410,
  K18_DEFINED = 412,
  K18_FUNCTION = 413,
  K18_TLAB_FWD = 414,
  K18_TLAB_BACK = 415,
  K18_INTEGER = 416,
  K18_RBRACKET = 417,
  K18_LBRACKET = 418,
  K18_LPAREN = 419,
  K18_RPAREN = 420,
  K18_IDENT = 421,
  K18_FLOAT = 422,
  // Psect-flag words with a syntax of their own.
  K18_PF_RELOC = 423,
  K18_PF_SIZE = 424,
  K18_PF_CLASS = 425,
  K18_PF_SPACE = 426,
  K18_PF_DELTA = 427,
  K18_PF_WITH = 428,
  K18_PF_LIMIT = 429,
  K18_PF_INLINE = 430,
  K18_PF_KEEP = 431,
  K18_PF_NOEXEC = 432,
  K18_PF_OPTIM = 433,
  K18_PF_PA = 434,
  K18_PF_JUMP = 435,
  K18_PF_PEEP = 436,
  K18_PF_REMOVE = 437,
  K18_PF_LOWDATA = 438,
  K18_PF_GROUP = 439,
  K18_PF_MINTVG = 440,
  K18_PF_CODECOV = 441,
};

// STATUS bits of the instruction entries (kw_written, kw_read).
enum : uint32_t {
  K18_ST_C = 1,
  K18_ST_DC = 2,
  K18_ST_Z = 4,
  K18_ST_OV = 8,
  K18_ST_N = 16,
  K18_ST_ALL = 31,
};

// Destination and access of a node (op_dest, op_access).
enum : uint32_t {
  K18_DEST_W = K18_W,
  K18_DEST_F = K18_F,
  K18_ACCESS_BANKED = K18_ACC_B,
  K18_ACCESS_ACCESS = K18_ACC_C,
};

// op_flags bits of the KOR18 statements.
enum : uint32_t {
  K18_OP_NOOPT = 0x40,      // ASMOPT off: the optimiser leaves the node alone
  K18_OP_INDEXED = 0x8000,  // the indexed-literal form "[k]"
};

// Sub-operation bits merged into an opcode word.
enum : uint16_t {
  K18_FAST_CALL = 0x100,  // call with the fast flag
  K18_FAST_RETURN = 1,    // retfie, return with the fast flag
  K18_FSR_NUMBER = 0x30,  // lfsr: the FSR number
  K18_TABLE_MODE = 3,     // tblrd, tblwt: *, *+, *- or +*
};

// Opcode words that the instruction table gives and that the assembler
// also writes for another node than their own: the second and third words
// of the long instructions (a nop with the operand field), the forms a
// branch, jump or move is written in, the no-operation words.
enum : uint16_t {
  K18_NOP_WORD = 0xF000,
  K18_NOP2_WORD = 0xFFFF,  // nop2: two words of no operation
  K18_CLRW_WORD = 0x6AF3,  // clrw: a clrf of WREG
  K18_CLRF_WORD = 0x6A00,
  K18_BRA_WORD = 0xD000,
  K18_RCALL_WORD = 0xD800,
  K18_GOTO_WORD = 0xEF00,
  K18_LFSR_WORD = 0xEE00,  // the node carries the FSR number merged in
  K18_MOVF_WORD = 0x5000,
  K18_MOVFFL_WORD = 0x0060,
  K18_MOVLB_WORD = 0x0100,
};

// Opcode values of single instructions that the optimiser's tracking and
// rules test and write (a node's sub-operation).
enum : uint16_t {
  K18_OPC_ADDWF = 0x2400,
  K18_OPC_ADDWFC = 0x2000,
  K18_OPC_SUBWF = 0x5C00,
  K18_OPC_SUBWFB = 0x5800,
  K18_OPC_SUBFWB = 0x5400,
  K18_OPC_COMF = 0x1C00,
  K18_OPC_ANDWF = 0x1400,
  K18_OPC_IORWF = 0x1000,
  K18_OPC_XORWF = 0x1800,
  K18_OPC_DECF = 0x0400,
  K18_OPC_INCF = 0x2800,
  K18_OPC_RLCF = 0x3400,
  K18_OPC_RRCF = 0x3000,
  K18_OPC_CLRF = 0x6A00,
  K18_OPC_SETF = 0x6800,
  K18_OPC_NEGF = 0x6C00,
  K18_OPC_BCF = 0x9000,
  K18_OPC_BSF = 0x8000,
  K18_OPC_BTG = 0x7000,
  K18_OPC_BTFSC = 0xB000,
  K18_OPC_ADDLW = 0x0F00,
  K18_OPC_SUBLW = 0x0800,
  K18_OPC_MULLW = 0x0D00,
  K18_OPC_XORLW = 0x0A00,
  K18_OPC_ANDLW = 0x0B00,
  K18_OPC_IORLW = 0x0900,
  K18_OPC_RETLW = 0x0C00,
  K18_OPC_MOVLW = 0x0E00,
  K18_OPC_RETURN = 0x0012,
  K18_OPC_CALL = 0xEC00,
  K18_OPC_BZ = 0xE000,
  K18_OPC_BNZ = 0xE100,
  K18_OPC_BC = 0xE200,
  K18_OPC_BNC = 0xE300,
  K18_OPC_SLEEP = 0x0003,
  K18_OPC_DAW = 0x0007,
};

#endif

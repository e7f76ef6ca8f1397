/*
 * Turns KOR18 assembly statements into instruction nodes and describes the language to the shared
 * assembler front end. instruction() is reached through kor18_language with the mnemonic as the
 * current token. The token gives an operand format, and the format selects a routine that reads
 * the operands, checks the processor and makes the node. These routines share asm_parse, whose
 * current token moves on as operands are read, so what belongs to the mnemonic is saved in an
 * Instr first. access_mode settles banked or access for data operands, and the last functions go
 * back from a node to its keyword row.
 */
#include "kor18_grammar.h"

#include "alert.h"
#include "asmparse.h"
#include "asmstate.h"
#include "asmtext.h"
#include "keywords.h"
#include "kor18_keywords.h"
#include "kor18_nodes.h"
#include "msgids.h"
#include "nodes.h"

namespace {

// Each row pairs a token number of the KOR18 tables with the symbol that the shared grammar tests,
// which is why the code below compares P().sym with S_ names. Instruction mnemonics have no row:
// instruction() takes their raw number from P().token and goes by the operand format. A new
// directive or operand word needs a row here, a new mnemonic does not.
constexpr AsmTokenName kTokens[] = {
    {K18_EOL, S_EOL},
    {K18_COMMENT, S_COMMENT},
    {K18_STRING, S_STRING},
    {K18_IDENT, S_IDENT},
    {K18_INTEGER, S_INTEGER},
    {K18_FLOAT, S_FLOAT},
    {K18_TLAB_FWD, S_TLAB_FWD},
    {K18_TLAB_BACK, S_TLAB_BACK},
    {K18_PROCNAME, S_PROCNAME},
    {K18_COMMA, S_COMMA},
    {K18_COLON, S_COLON},
    {K18_HASH, S_HASH},
    {K18_DOLLAR, S_DOLLAR},
    {K18_EQUALS, S_EQUALS},
    {K18_LPAREN, S_LPAREN},
    {K18_RPAREN, S_RPAREN},
    {K18_LBRACKET, S_LBRACKET},
    {K18_RBRACKET, S_RBRACKET},
    {K18_MINUS, S_MINUS},
    {K18_PLUS, S_PLUS},
    {K18_STAR, S_STAR},
    {K18_AND_CLASS, S_AND_CLASS},
    {K18_OR_CLASS, S_OR_CLASS},
    {K18_COMPLEMENT, S_COMPLEMENT},
    {K18_RELATION, S_RELATION},
    {K18_SHIFT, S_SHIFT},
    {K18_DIVISION, S_DIVISION},
    {K18_DEFINED, S_DEFINED},
    {K18_FUNCTION, S_FUNCTION},
    {K18_EQU, S_EQU},
    {K18_SET, S_SET},
    {K18_DB, S_DB},
    {K18_DF, S_DF},
    {K18_NUL, S_NUL},
    {K18_DS, S_DS},
    {K18_ORG, S_ORG},
    {K18_ALIGN, S_ALIGN},
    {K18_DABS, S_DABS},
    {K18_IF, S_IF},
    {K18_ELSIF, S_ELSIF},
    {K18_ELSE, S_ELSE},
    {K18_ENDIF, S_ENDIF},
    {K18_PSECT, S_PSECT},
    {K18_LINE, S_LINE},
    {K18_FILE, S_FILE},
    {K18_SIGNAT, S_SIGNAT},
    {K18_FNCALL, S_FNCALL},
    {K18_FNBREAK, S_FNBREAK},
    {K18_FNCONF, S_FNCONF},
    {K18_FNALIGN, S_FNALIGN},
    {K18_FNARG, S_FNARG},
    {K18_FNINDIR, S_FNINDIR},
    {K18_FNADDR, S_FNADDR},
    {K18_FNSIZE, S_FNSIZE},
    {K18_FNROOT, S_FNROOT},
    {K18_PROCESSOR, S_PROCESSOR},
    {K18_OPT, S_OPT},
    {K18_INCLUDE, S_INCLUDE},
    {K18_MESSG, S_MESSG},
    {K18_CONFIG, S_CONFIG},
    {K18_RADIX, S_RADIX},
    {K18_RADIX_WORD, S_RADIX_WORD},
    {K18_ASMOPT, S_ASMOPT},
    {K18_CALLSTACK, S_CALLSTACK},
    {K18_PAGELENGTH, S_PAGELENGTH},
    {K18_PAGEWIDTH, S_PAGEWIDTH},
    {K18_COND, S_COND},
    {K18_EXPAND, S_EXPAND},
    {K18_LIST, S_LIST},
    {K18_TITLE, S_TITLE},
    {K18_SUBTITLE, S_SUBTITLE},
    {K18_MACRO, S_MACRO},
    {K18_ENDM, S_ENDM},
    {K18_LOCAL, S_LOCAL},
    {K18_REPT, S_REPT},
    {K18_IRP, S_IRP},
    {K18_IRPC, S_IRPC},
    {K18_EXITM, S_EXITM},
    {K18_END, S_END},
    {K18_GLOBAL, S_GLOBAL},
    {K18_EXTRN, S_EXTRN},
    {K18_PUBLIC, S_PUBLIC},
    {K18_BADRAM, S_BADRAM},
    {K18_MAXRAM, S_MAXRAM},
    {K18_BANKSEL, S_BANKSEL},
    {K18_PAGESEL, S_PAGESEL},
    {K18_LIST_C, S_LIST_C},
    {K18_LIST_T, S_LIST_T},
    {K18_LIST_R, S_LIST_R},
    {K18_LIST_N, S_LIST_N},
    {K18_LIST_P, S_LIST_P},
    {K18_LIST_ON, S_LIST_ON},
    {K18_LIST_OFF, S_LIST_OFF},
    {K18_OPT_ASMOPT, S_OPT_ASMOPT},
    {K18_OPT_ASMOPT_PUSH, S_OPT_ASMOPT_PUSH},
    {K18_ASMOPT_ON, S_ASMOPT_ON},
    {K18_ASMOPT_OFF, S_ASMOPT_OFF},
    {K18_ASMOPT_PUSH, S_ASMOPT_PUSH},
    {K18_ASMOPT_POP, S_ASMOPT_POP},
    {K18_PSECT_FLAG, S_PSECT_FLAG},
    {K18_PF_RELOC, S_PF_RELOC},
    {K18_PF_SIZE, S_PF_SIZE},
    {K18_PF_CLASS, S_PF_CLASS},
    {K18_PF_SPACE, S_PF_SPACE},
    {K18_PF_DELTA, S_PF_DELTA},
    {K18_PF_WITH, S_PF_WITH},
    {K18_PF_LIMIT, S_PF_LIMIT},
    {K18_PF_INLINE, S_PF_INLINE},
    {K18_PF_KEEP, S_PF_KEEP},
    {K18_PF_NOEXEC, S_PF_NOEXEC},
    {K18_PF_OPTIM, S_PF_OPTIM},
    {K18_PF_PA, S_PF_PA},
    {K18_PF_JUMP, S_PF_JUMP},
    {K18_PF_PEEP, S_PF_PEEP},
    {K18_PF_REMOVE, S_PF_REMOVE},
    {K18_PF_LOWDATA, S_PF_LOWDATA},
    {K18_PF_GROUP, S_PF_GROUP},
    {K18_PF_MINTVG, S_PF_MINTVG},
    {K18_PF_CODECOV, S_PF_CODECOV},
    {K18_W, S_W},
    {K18_F, S_F},
    {K18_ACC_B, S_ACC_B},
    {K18_ACC_C, S_ACC_C},
    {K18_ACC_A, S_ACC_A},
};

// Declared ahead because kor18_language takes its address; the definition follows in the second
// part of the same unnamed namespace.
void instruction();

}  // namespace

// Designated initialisers must follow the member order of AsmLanguage, so a new field goes in at
// its declared place. Only the addresses of the keyword tables are taken here, so the order in
// which the two source files are initialised does not matter.
const AsmLanguage kor18_language = {
    .name = "KOR18",
    .tokens = kTokens,
    .mainTable = &kor18_mainTable,
    .psectFlagTable = &kor18_psectFlagTable,
    .optTable = &kor18_optTable,
    .asmoptTable = &kor18_asmoptTable,
    .listTable = &kor18_listTable,
    .atIsLocation = true,
    .incDecTokens = false,
    .fsrNeedsEnhanced = false,
    .doubleUnderscoreKeywords = true,
    .asmoraNumbers = true,
    .flatPrecedence = true,
    .accessQualifiers = true,
    .alwaysRecordComments = true,
    .includeWithoutEol = true,
    .honourPositionsOnly = false,
    .pendingCommentsAfterPsect = true,
    .stackWarnsAsCallstack = true,
    .noOptimiseFlag = K18_OP_NOOPT,
    .optimWords = 8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200,
    .instruction = instruction,
};

void kor18_setTarget() {
  asm_target.nameToken = K18_IDENT;
  asm_target.volsfrFlags = K18_OP_NOOPT;
  // The same two flags keep a call from being expanded inline; see expandable() in
  // kor18_inline.cpp.
  asm_target.leaveAloneMask = unsigned(K18_OP_NOOPT) | unsigned(ASM_OP_HASH);
  asm_target.language = &kor18_language;
  asm_target.jumpTarget = kor18_jumpTarget;
  // -H writes numbers and the offsets of expressions with a dollar sign.
  asm_text.hexFormat = "$%lX";
  asm_text.hexOffsets = true;
}

// ---------------------------------------------------------------------------
// The RAM access operand

uint32_t access_mode(uint32_t written, const AsmExpr &operand) {
  // The tests run in order of authority: the written word, the operand's own access bit, a
  // constant address, and last a default. noTransform adds a message wherever the address or the
  // default had to decide, and changes the answer only for access-bank addresses outside the
  // common range.
  bool noTrans = asm_settings.noTransform;
  if (written == K18_ACC_B) {
    // A written b wins even over an operand marked for the access bank: the conflict is reported
    // and the answer stays banked.
    if (operand.v_access & 1) alert_msg(msg::banked_common_conflict);
    return K18_ACCESS_BANKED;
  }
  if (written == K18_ACC_C || written == K18_ACC_A) return K18_ACCESS_ACCESS;
  if (operand.v_access & 1) return K18_ACCESS_ACCESS;
  // The fold works on a copy because the caller may still need the operand as written, as
  // fileRegister does for skips.
  AsmExpr value = operand;
  expr_fold(value);
  if (!expr_isConst(value)) {
    if (noTrans) alert_msg(msg::ram_access_bit_operand_not_specified, "banked memory");
    return K18_ACCESS_BANKED;
  }
  uint64_t address = static_cast<uint64_t>(value.v_offs);
  if (chip_in_sfr_common(address)) {
    if (noTrans) alert_msg(msg::ram_access_bit_operand_not_specified, "access-bank");
    return K18_ACCESS_ACCESS;
  }
  // With transformations on, a constant outside the common range is banked even if it lies in the
  // access bank. With them off, the access bank is chosen for such an address, except under the
  // extended set, where indexedForm uses the access setting for bracketed operands.
  if (!noTrans) return K18_ACCESS_BANKED;
  if (chip_in_access_bank(address) && !asm_settings.extendedSet) {
    alert_msg(msg::ram_access_bit_operand_not_specified, "access-bank");
    return K18_ACCESS_ACCESS;
  }
  alert_msg(msg::ram_access_bit_operand_not_specified, "banked memory");
  return K18_ACCESS_BANKED;
}

// ---------------------------------------------------------------------------
// Instruction statements

namespace {

// What the mnemonic says before its operands are read: its token, its opcode word, its
// architectures and its operand format. Routines that put an operand into the opcode change subop
// in a copy or in the statement's own Instr, never in the keyword row.
struct Instr {
  uint32_t kind;
  uint16_t subop;
  uint32_t arch;
  Kor18Format format;
};

AsmParseState &P() { return asm_parse; }

// Reports and carries on, so the callers still make their node after the message.
void requireExtended() {
  if (!asm_settings.extendedSet) alert_msg(msg::kor18_extended_instruction_cannot_be_used);
}

// Reading operands can look up further keywords, so the architectures saved by instruction() are
// put back into lastArch before the check, which then judges the mnemonic and not a later word.
void archCheck(const Instr &in) {
  asm_keywords.lastArch = in.arch;
  instr_arch_check();
}

// An integer token: its value.
int64_t integerToken() {
  if (P().sym != S_INTEGER) parse_error();
  int64_t v = P().value.integer;
  parse_advance();
  return v;
}

// A kind of 0 means the instruction's own token. Passing another kind changes only the node type;
// the subop still comes from `in`, so the two must fit together for kor18_findOp to find a row
// later.
AsmNode *makeNode(const Instr &in, uint32_t kind = 0) {
  return parse_newNode(kind ? kind : in.kind, in.subop);
}

// expr_isConst is asked without folding, so callers must fold op_expr1 first; fileRegister
// therefore makes this call only on its folding path. The flag goes on the node and also into
// pendingFlags, which outlives this statement's node. A result that goes to W never sets it.
void computedJumpCheck(AsmNode *n, uint32_t dest) {
  if (dest == K18_DEST_F && expr_isConst(n->op_expr1) && n->op_expr1.v_offs == 2) {
    n->op_flags |= ASM_OP_SWITCH;
    P().pendingFlags |= ASM_OP_SWITCH;
  }
}

// A destination integer: 0 W, 1 F, another 876 and F.
uint32_t destinationNumber(int64_t n) {
  if (n == 0) return K18_DEST_W;
  if (n != 1) alert_msg(msg::syntax_error);
  return K18_DEST_F;
}

// An access integer: 0 access, 1 banked, another 876 and banked.
uint32_t accessNumber(int64_t n) {
  if (n == 0) return K18_ACC_C;
  if (n != 1) alert_msg(msg::syntax_error);
  return K18_ACC_B;
}

bool isAccessWord(AsmSym s) { return s == S_ACC_B || s == S_ACC_C || s == S_ACC_A; }
// Any symbol other than b or c comes out as K18_ACC_A, so isAccessWord must have accepted the
// symbol before.
uint32_t accessWord(AsmSym s) {
  return s == S_ACC_B ? K18_ACC_B : s == S_ACC_C ? K18_ACC_C : K18_ACC_A;
}

// The defaults describe an instruction without these operands: result to F, no access word.
// destWritten tells a written F from the default one, a difference that only movwf uses.
struct Operands {
  uint32_t dest = K18_DEST_F;
  bool destWritten = false;
  uint32_t access = K18_ACC_NONE;
};

// [, d [, a]]: the destination and access operands in any of their forms.
Operands destinationAndAccess() {
  // Words may come in either order, so "w, c" and "c, w" give the same result. Integers are
  // positional, destination first: "addwf 5, 0, 1" gives W and banked. An integer after a
  // destination word is the access operand.
  Operands o;
  if (!parse_accept(S_COMMA)) return o;
  AsmSym s = P().sym;
  if (s == S_W || s == S_F) {
    o.dest = s == S_W ? K18_DEST_W : K18_DEST_F;
    o.destWritten = true;
    parse_advance();
    if (parse_accept(S_COMMA)) {
      if (isAccessWord(P().sym)) {
        o.access = accessWord(P().sym);
        parse_advance();
      } else {
        o.access = accessNumber(integerToken());
      }
    }
  } else if (isAccessWord(s)) {
    o.access = accessWord(s);
    parse_advance();
    if (parse_accept(S_COMMA)) {
      if (P().sym != S_W && P().sym != S_F) parse_error();
      o.dest = P().sym == S_W ? K18_DEST_W : K18_DEST_F;
      o.destWritten = true;
      parse_advance();
    }
  } else if (s == S_INTEGER) {
    o.dest = destinationNumber(integerToken());
    o.destWritten = true;
    if (parse_accept(S_COMMA)) o.access = accessNumber(integerToken());
  } else {
    parse_error();
  }
  return o;
}

// [, a]
uint32_t accessOnly() {
  if (!parse_accept(S_COMMA)) return K18_ACC_NONE;
  if (isAccessWord(P().sym)) {
    uint32_t a = accessWord(P().sym);
    parse_advance();
    return a;
  }
  return accessNumber(integerToken());
}

// [, d] after an indexed literal.
uint32_t indexedDestination() {
  if (!parse_accept(S_COMMA)) return K18_DEST_F;
  // Saved because parse_advance replaces the current symbol before the destination is chosen from
  // it.
  AsmSym s = P().sym;
  if (s == S_W || s == S_F) {
    parse_advance();
    return s == S_W ? K18_DEST_W : K18_DEST_F;
  }
  return destinationNumber(integerToken());
}

// "[" k "]" with the current token at "[".
AsmExpr indexedLiteral() {
  parse_expect(S_LBRACKET);
  AsmExpr k = parse_expression();
  parse_expect(S_RBRACKET);
  return k;
}

// The instructions with a destination operand.
bool hasDestination(const Instr &in) {
  return in.format == K18F_FILE_DEST || in.format == K18F_FILE_DEST_SKIP;
}

// The bracketed form does not go through access_mode: its access is fixed, and K18_OP_INDEXED is
// what tells the node from a plain access-bank operand. The literal is stored unfolded. A
// destination is read for whichever format arrives, but it reaches the node only for formats that
// have one; compares get F.
void indexedForm(const Instr &in) {
  AsmExpr k = indexedLiteral();
  uint32_t dest = indexedDestination();
  requireExtended();
  archCheck(in);
  AsmNode *n = makeNode(in);
  node_setOperand1(n, ASM_OPND_FILE, k);
  n->op_access = K18_ACCESS_ACCESS;
  n->op_flags |= K18_OP_INDEXED;
  if (hasDestination(in)) n->op_dest = dest;
  if (in.format == K18F_FILE_COMPARE) n->op_dest = K18_DEST_F;
}

void fileRegister(const Instr &in) {
  if (P().sym == S_LBRACKET) return indexedForm(in);
  AsmExpr f = parse_expression();
  Operands o = destinationAndAccess();
  archCheck(in);
  // A skip's operand is kept as written.
  bool fold = in.format != K18F_FILE_DEST_SKIP;
  uint32_t access = access_mode(o.access, f);
  if (fold) expr_fold(f);
  AsmNode *n = makeNode(in);
  node_setOperand1(n, ASM_OPND_FILE, f);
  n->op_dest = o.dest;
  n->op_access = access;
  if (fold) computedJumpCheck(n, o.dest);
}

// Three results are possible. With transformations on, "movwf 5, w" becomes a movf of register 5
// into W, while "movwf 5" and "movwf 5, f" stay movwf. With transformations off and no access
// word, the node is a movwf in each case, and a written w or 0 selects access while f or 1 selects
// banked. With an access word written, as in "movwf 5, w, b", the destination decides in both
// modes.
void movwf(const Instr &in) {
  if (P().sym == S_LBRACKET) return indexedForm(in);
  AsmExpr f = parse_expression();
  Operands o = destinationAndAccess();
  archCheck(in);
  uint32_t access = access_mode(o.access, f);
  expr_fold(f);
  AsmNode *n;
  if (o.access == K18_ACC_NONE && asm_settings.noTransform) {
    // Without transformations a W or F word stands for the access bit.
    if (o.destWritten) access = access_mode(o.dest == K18_DEST_W ? K18_ACC_C : K18_ACC_B, f);
    n = makeNode(in, K18_MOVWF);
    n->op_dest = K18_DEST_F;
  } else if (o.dest == K18_DEST_W) {
    n = parse_newNode(K18_MOVF, K18_MOVF_WORD);
    n->op_dest = K18_DEST_W;
  } else {
    n = makeNode(in, K18_MOVWF);
  }
  node_setOperand1(n, ASM_OPND_FILE, f);
  n->op_access = access;
  if (n->op_type == K18_MOVWF && !(o.access == K18_ACC_NONE && asm_settings.noTransform))
    computedJumpCheck(n, K18_DEST_F);
}

void fileAccess(const Instr &in) {
  if (P().sym == S_LBRACKET) return indexedForm(in);
  AsmExpr f = parse_expression();
  uint32_t written = accessOnly();
  archCheck(in);
  uint32_t access = access_mode(written, f);
  // The operand of clrf, setf and negf is stored as written; the compares and mulwf get a folded
  // one.
  if (in.format != K18F_FILE_CLEAR) expr_fold(f);
  AsmNode *n = makeNode(in);
  node_setOperand1(n, ASM_OPND_FILE, f);
  n->op_access = access;
  if (in.format == K18F_FILE_COMPARE) n->op_dest = K18_DEST_F;
}

// Three spellings are read: "[k], b" for the indexed form, "f, c, b" with the access word in the
// middle, and "f, b, a" with an optional access operand at the end. In the middle position only
// the words b and c are recognised; anything else there starts the bit expression.
void bitOp(const Instr &in) {
  if (P().sym == S_LBRACKET) {
    AsmExpr k = indexedLiteral();
    parse_expect(S_COMMA);
    AsmExpr b = parse_expression();
    requireExtended();
    archCheck(in);
    AsmNode *n = makeNode(in);
    node_setOperand1(n, ASM_OPND_FILE, k);
    node_setOperand2(n, ASM_OPND_BIT, b);
    n->op_access = K18_ACCESS_ACCESS;
    n->op_flags |= K18_OP_INDEXED;
    return;
  }
  AsmExpr f = parse_expression();
  parse_expect(S_COMMA);
  uint32_t access;
  AsmExpr b;
  if (P().sym == S_ACC_C) {
    parse_advance();
    parse_expect(S_COMMA);
    b = parse_expression();
    archCheck(in);
    access = K18_ACCESS_ACCESS;
  } else if (P().sym == S_ACC_B) {
    parse_advance();
    parse_expect(S_COMMA);
    b = parse_expression();
    archCheck(in);
    // Goes through access_mode, although the answer is known to be banked, to get its conflict
    // message.
    access = access_mode(K18_ACC_B, f);
  } else {
    b = parse_expression();
    uint32_t written = accessOnly();
    archCheck(in);
    access = access_mode(written, f);
  }
  AsmNode *n = makeNode(in);
  node_setOperand1(n, ASM_OPND_FILE, f);
  node_setOperand2(n, ASM_OPND_BIT, b);
  n->op_access = access;
}

// Access words are accepted for their syntax and then dropped, so op_access is not set. The middle
// c is allowed only for K18F_MOVE_FF; after the second operand c or a may follow, but not b.
void movff(const Instr &in) {
  AsmExpr a = parse_expression();
  parse_expect(S_COMMA);
  if (in.format == K18F_MOVE_FF && P().sym == S_ACC_C) {
    parse_advance();
    parse_expect(S_COMMA);
  }
  AsmExpr b = parse_expression();
  if (parse_accept(S_COMMA)) {
    if (P().sym != S_ACC_C && P().sym != S_ACC_A) parse_error();
    parse_advance();
  }
  archCheck(in);
  expr_fold(a);
  expr_fold(b);
  AsmNode *n = makeNode(in);
  node_setOperand1(n, ASM_OPND_FILE, a);
  node_setOperand2(n, ASM_OPND_FILE, b);
}

// s: the word f or an integer 0 or 1; the fast flag, or -1 for another integer.
int fastFlag() {
  if (P().sym == S_F) {
    parse_advance();
    return 1;
  }
  int64_t n = integerToken();
  if (n == 0 || n == 1) return static_cast<int>(n);
  // After the message the flag counts as 0, so the instruction is made without its fast bit.
  alert_msg(msg::syntax_error);
  return 0;
}

void literalOperand(const Instr &in, uint32_t operandKind, bool extended) {
  AsmExpr k = parse_expression();
  if (extended) requireExtended();
  archCheck(in);
  node_setOperand1(makeNode(in), operandKind, k);
}

// For lfsr the register number also goes into bits 4 and up of the opcode: "lfsr 2, k" ORs 2 << 4
// = 0x20 into subop. addfsr and subfsr keep their opcode and carry the number only as operand 1.
// The unsigned cast turns a negative number into a huge one, so a single comparison rejects both
// ends of the range 0 to 3.
void fsrOperation(const Instr &in) {
  AsmExpr n = parse_expression();
  parse_expect(S_COMMA);
  AsmExpr k = parse_expression();
  bool ok = parse_isConstant(n);
  Instr fixed = in;
  if (in.format == K18F_LOAD_FSR) {
    if (!ok || static_cast<uint64_t>(n.v_offs) > 3)
      alert_msg(msg::lfsr_instruction_argument_must_be_0);
    fixed.subop =
        static_cast<uint16_t>(in.subop | ((static_cast<uint64_t>(n.v_offs) & 0xFFF) << 4));
    archCheck(in);
  } else {
    if (!ok || static_cast<uint64_t>(n.v_offs) >= 4)
      alert_msg(msg::addfsr_subfsr_instruction_argument_must_be);
    // As with callw, choosing the extended set stands in for the processor check.
    if (!asm_settings.extendedSet) archCheck(in);
  }
  AsmNode *node = makeNode(fixed);
  node_setOperand1(node, ASM_OPND_LITERAL, n);
  node_setOperand2(node, ASM_OPND_LITERAL, k);
}

// The low opcode bits take the mode: 0 for "*" or no operand, 1 for "*+", 2 for "*-", 3 for "+*".
// So "tblwt *+" gives 0x000C | 1 = 0x000D, the opcode of the tblwtpostinc row.
void tableOp(const Instr &in) {
  uint16_t mode = 0;
  if (parse_accept(S_STAR)) {
    if (parse_accept(S_PLUS))
      mode = 1;
    else if (parse_accept(S_MINUS))
      mode = 2;
  } else if (parse_accept(S_PLUS)) {
    parse_expect(S_STAR);
    mode = 3;
  }
  archCheck(in);
  Instr fixed = in;
  fixed.subop = static_cast<uint16_t>(in.subop | mode);
  makeNode(fixed);
}

// "[" k1 "]" "," f, or with `second` "[" k1 "]" "," "[" k2 "]".
void stackOperands(const Instr &in, bool second) {
  AsmExpr k = indexedLiteral();
  parse_expect(S_COMMA);
  AsmExpr f = second ? indexedLiteral() : parse_expression();
  requireExtended();
  archCheck(in);
  AsmNode *n = makeNode(in);
  node_setOperand1(n, ASM_OPND_FILE, k);
  node_setOperand2(n, ASM_OPND_FILE, f);
}

void call(Instr &in) {
  AsmExpr k = parse_expression();
  int fast = parse_accept(S_COMMA) ? fastFlag() : 0;
  archCheck(in);
  if (fast) in.subop = static_cast<uint16_t>(in.subop | K18_FAST_CALL);
  node_setOperand1(makeNode(in), ASM_OPND_CODE, k);
}

void returnFrom(Instr &in) {
  // The operand follows without a comma, so the current symbol is tested first; fastFlag would
  // treat a missing operand as an error.
  int fast = P().sym == S_F || P().sym == S_INTEGER ? fastFlag() : 0;
  archCheck(in);
  if (fast) in.subop = static_cast<uint16_t>(in.subop | K18_FAST_RETURN);
  makeNode(in);
}

// An instruction without operands; `check` false leaves out the
// processor check.
void noOperands(const Instr &in, bool check = true) {
  if (check) archCheck(in);
  makeNode(in);
}

void instruction() {
  uint32_t kind = static_cast<uint32_t>(P().token);
  // Token, opcode and architectures must be read before parse_advance, which moves the shared
  // state on to the first operand.
  Instr in{kind, static_cast<uint16_t>(P().value.integer), asm_keywords.lastArch,
           kor18_format(kind)};
  parse_advance();
  switch (in.format) {
    case K18F_FILE_DEST:
    case K18F_FILE_DEST_SKIP:
      return fileRegister(in);
    case K18F_FILE_MOVE:
      return movwf(in);
    case K18F_FILE_ACCESS:
    case K18F_FILE_COMPARE:
    case K18F_FILE_CLEAR:
      return fileAccess(in);
    case K18F_BIT:
    case K18F_BIT_TEST:
      return bitOp(in);
    case K18F_MOVE_FF:
    case K18F_MOVE_FF_LONG:
      return movff(in);
    case K18F_BRANCH:
    case K18F_COND_BRANCH:
    case K18F_JUMP:
      return literalOperand(in, ASM_OPND_CODE, false);
    case K18F_CALL:
      return call(in);
    case K18F_RETURN:
      return returnFrom(in);
    case K18F_LITERAL:
    case K18F_BANK:
    case K18F_COUNT:
      return literalOperand(in, ASM_OPND_LITERAL, false);
    case K18F_STACK_OFFSET:
    case K18F_STACK_LITERAL:
      return literalOperand(in, ASM_OPND_LITERAL, true);
    case K18F_BANK_SELECT:
      // No processor check: every KOR18 has a bank register.
      node_setOperand1(makeNode(in), ASM_OPND_FILE, parse_expression());
      return;
    // The operand is parsed so that its syntax is checked and the line is used up, but pagesel
    // makes no node.
    case K18F_PAGE_SELECT:
      parse_expression();
      return;
    case K18F_LOAD_FSR:
    case K18F_ADD_FSR:
      return fsrOperation(in);
    case K18F_STACK_TO_FILE:
    case K18F_STACK_TO_FILE_LONG:
      return stackOperands(in, false);
    case K18F_STACK_TO_STACK:
      return stackOperands(in, true);
    case K18F_TABLE:
      return tableOp(in);
    case K18F_TABLE_MODE:
      archCheck(in);
      // Made as K18_TBLRD, so tblwtpostinc and "tblwt *+" yield the same kind and opcode and later
      // passes see one form.
      makeNode(in, K18_TBLRD);
      return;
    case K18F_CONTROL:
      archCheck(in);
      if (asm_settings.noTransform && in.subop == K18_NOP_WORD) in.subop = 0;
      makeNode(in);
      return;
    case K18F_CONTROL_EXTENDED:
      // With the extended set selected the instruction is there.
      return noOperands(in, !asm_settings.extendedSet);
    case K18F_STACK:
    case K18F_PLAIN:
    case K18F_TRAP:
      return noOperands(in);
    case K18F_NONE:
      break;
  }
  parse_error();
}

}  // namespace

// ---------------------------------------------------------------------------
// Reverse lookups

static const KwEntry *entryOf(const AsmNode *node) {
  // Finds the row by kind and opcode, not by the spelling in the source, so an alias comes back
  // under the first matching row: a node written as ljmp is named goto.
  const KwEntry *e = kor18_findOp(node->op_type, node->op_subop);
  if (!e)
    alert_plain("Can't find op (op = %d, subop == %X)\n", static_cast<int>(node->op_type),
                static_cast<unsigned>(node->op_subop));
  return e;
}

const char *op_name(const AsmNode *node) {
  const KwEntry *e = entryOf(node);
  return e ? e->kw_name : nullptr;
}

// A node without a row gives 0, the same answer as an instruction that changes no STATUS bits; the
// plain message is the only sign of the difference.
uint32_t op_status_written(const AsmNode *node) {
  const KwEntry *e = entryOf(node);
  return e ? e->kw_written : 0;
}

uint32_t op_status_read(const AsmNode *node) {
  const KwEntry *e = entryOf(node);
  return e ? e->kw_read : 0;
}

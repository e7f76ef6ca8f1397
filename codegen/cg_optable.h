// cg_optable: the operator table of the code generator: per operator code,
// its p-code spelling and its attribute word.  The node store builds
// PcodeTokenTable and dopetab from it, and the machine-description
// generator reads the spellings from it, so that both know one operator
// numbering.
#ifndef CG_OPTABLE_H
#define CG_OPTABLE_H

#include <cstdint>

// One operator: its spelling and its attribute word; the row number is the
// operator code.
struct CgOpRow {
  // Points at a string literal, so it needs no freeing and must not be written through. Row 0
  // spells the empty string, not null, so it can be compared like the others. The backslash in row
  // 60 is escaped, so that spelling is two characters long, a bracket and one backslash.
  const char *spelling;
  // A set of bits tested by masking, so zero (rows 80 and 91) means that none is set. The largest
  // word here, 0x12C48, needs 17 bits and would be cut to 0x2C48 in a 16-bit variable.
  uint64_t attributes;
};

// Valid operator codes run from 0 to 95. The count must grow with the table: a row too many fails
// to compile, but a row too few compiles and leaves a last entry with a null spelling and no
// attributes.
constexpr uint32_t CG_OPTABLE_SIZE = 96;

// Rows are matched by position alone, and the operator constants in cg_optim.h repeat these
// positions. A row inserted before "%" would move it from 8 to 9, where OP_AND would then find it,
// so new operators belong at the end. Rows 0 to 78 are in ASCII order of spelling but the later
// ones are not, so a binary search over the whole table would miss entries. Being inline, the
// table is one object shared by every source file that includes it.
inline constexpr CgOpRow cgOpTable[CG_OPTABLE_SIZE] = {
    {"", 0xC},               // 0
    {"!", 0x627},            // 1
    {"!=", 0x68},            // 2
    {"#", 0x4},              // 3
    {"#T", 0x14},            // 4
    {"$", 0xC208},           // 5
    {"$U", 0xC004},          // 6
    {"$UE", 0xC004},         // 7
    {"%", 0x408},            // 8
    {"&", 0x12C48},          // 9
    {"&&", 0x4328},          // 10
    {"&U", 0x4},             // 11
    {"(", 0xC008},           // 12
    {"(.", 0x4004},          // 13
    {"(1", 0x4004},          // 14
    {"(2", 0x4004},          // 15
    {"(3", 0x4004},          // 16
    {"(4", 0x4004},          // 17
    {")", 0xC004},           // 18
    {"*", 0x12848},          // 19
    {"*U", 0x4},             // 20
    {"+", 0x12849},          // 21
    {"++", 0x8008},          // 22
    {"+U", 0x4},             // 23
    {",", 0xC008},           // 24
    {"-", 0x10808},          // 25
    {"--", 0x8008},          // 26
    {"->", 0x208},           // 27
    {"-U", 0x807},           // 28
    {".", 0x8},              // 29
    {"..", 0x30},            // 30
    {"/", 0x10408},          // 31
    {":", 0x4008},           // 32
    {":=", 0x8008},          // 33
    {":U", 0xC004},          // 34
    {":UE", 0xC004},         // 35
    {":s", 0x4004},          // 36
    {";", 0x108},            // 37
    {";;", 0xC},             // 38
    {"<", 0x28},             // 39
    {"<<", 0x10888},         // 40
    {"<=", 0x28},            // 41
    {"=", 0x8008},           // 42
    {"=%", 0x8008},          // 43
    {"=&", 0x8808},          // 44
    {"=*", 0x8808},          // 45
    {"=+", 0x8808},          // 46
    {"=-", 0x8808},          // 47
    {"=/", 0x8008},          // 48
    {"=<<", 0x8888},         // 49
    {"==", 0x68},            // 50
    {"=>>", 0x8088},         // 51
    {"=^", 0x8808},          // 52
    {"=|", 0x8808},          // 53
    {">", 0x28},             // 54
    {">=", 0x28},            // 55
    {">>", 0x10488},         // 56
    {"?", 0x4308},           // 57
    {"@", 0xC004},           // 58
    {"[;", 0x8030},          // 59
    {"[\\", 0xC008},         // 60
    {"[a", 0xC},             // 61
    {"[c", 0xC},             // 62
    {"[e", 0xC},             // 63
    {"[f", 0xC},             // 64
    {"[i", 0xC},             // 65
    {"[n", 0xC},             // 66
    {"[p", 0xC},             // 67
    {"[s", 0xC},             // 68
    {"[t", 0xC},             // 69
    {"[u", 0xC},             // 70
    {"[v", 0xC},             // 71
    {"[x", 0xC},             // 72
    {"^", 0x12C48},          // 73
    {"{", 0xC},              // 74
    {"|", 0x12C48},          // 75
    {"||", 0x4328},          // 76
    {"}", 0xC},              // 77
    {"~", 0x807},            // 78
    {"RECIP", 0x4},          // 79
    {"TYPE", 0x0},           // 80
    {"ID", 0x2},             // 81
    {"CONST", 0x10},         // 82
    {"FCONST", 0x10},        // 83
    {"REG", 0x2},            // 84
    {"INAREG", 0x4004},      // 85
    {"BITFIELD", 0x4},       // 86
    {"CALLARGS", 0xC004},    // 87
    {"CALLZAP", 0xC004},     // 88
    {"CALLRESULT", 0xC000},  // 89
    {";(", 0x4108},          // 90
    {"Literal", 0x0},        // 91
    {"<<>=", 0x8008},        // 92
    {">><=", 0x8008},        // 93
    {"Push", 0xC004},        // 94
    {"Pushsp", 0xC000},      // 95
};

#endif

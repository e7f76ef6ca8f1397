// psects: the KOR18 target's table of psect descriptors, one per kind.
// The name template holds at most one conversion, filled when the psect is
// chosen; the flags text follows the name in the psect directive.  Kinds
// 25 ("intentry") and 27 ("intret") exist but no rule chooses them, so
// they carry no flags text.
#include "kor18_storage.h"

#include "cg_varspace.h"

namespace {

const CgPsectRow psectRows[] = {
    {.kind = 1, .name = "text%u", .flags = "class=CODE,space=0,reloc=2"},
    {.kind = 2, .name = "text%u", .flags = "class=CODE,space=0,reloc=2,inline"},
    {.kind = 3, .name = "text%u", .flags = "class=CODE,space=0,reloc=2,inline,keep"},
    {.kind = 4, .name = "abstext", .flags = "class=CODE,space=0,ovrld,reloc=2"},
    {.kind = 5, .name = "%s", .flags = "class=%s,space=1,delta=1,noexec"},
    {.kind = 6, .name = "%s", .flags = "class=%s,space=1,delta=1,noexec"},
    {.kind = 7, .name = "%s", .flags = "class=ABS1,space=1,delta=1,noexec"},
    {.kind = 8, .name = "%s", .flags = "class=ABS1,space=1,delta=1,noexec"},
    {.kind = 9, .name = "%s_i", .flags = "class=CODE,space=0,delta=1,noexec"},
    {.kind = 10, .name = "%s", .flags = "class=%s,space=0,delta=1,reloc=2,noexec"},
    {.kind = 11, .name = "%s", .flags = "class=CONST,space=0,delta=1,reloc=2,noexec"},
    {.kind = 12, .name = "%s", .flags = "class=%s,space=0,delta=1,reloc=2"},
    {.kind = 13, .name = "%s", .flags = "class=CODE,space=0,delta=1,reloc=2"},
    {.kind = 14, .name = "cinit", .flags = "class=CODE,delta=1,reloc=2"},
    {.kind = 15, .name = "strings", .flags = "class=CODE,reloc=2,noexec"},
    {.kind = 16, .name = "smallconst", .flags = "class=SMALLCONST,space=0,reloc=2,noexec"},
    {.kind = 17, .name = "mediumconst", .flags = "class=MEDIUMCONST,space=0,reloc=2,noexec"},
    {.kind = 18, .name = "const", .flags = "class=CONST,space=0,reloc=2,noexec"},
    {.kind = 19, .name = "switchtable", .flags = "class=CODE,space=0"},
    {.kind = 20, .name = "rbit", .flags = "class=COMRAM,bit,space=1,common,noexec"},
    {.kind = 21, .name = "intcode", .flags = "class=CODE,space=0,reloc=2"},
    {.kind = 22, .name = "intcode_body", .flags = "class=CODE,space=0,reloc=2"},
    {.kind = 23, .name = "intcodelo", .flags = "class=CODE,space=0,reloc=2"},
    {.kind = 24, .name = "intcodelo_body", .flags = "class=CODE,space=0,reloc=2"},
    {.kind = 25, .name = "intentry", .flags = nullptr},
    {.kind = 26, .name = "intsave_regs", .flags = "class=BIGRAM,space=1,noexec"},
    {.kind = 27, .name = "intret", .flags = nullptr},
    {.kind = 28, .name = "absconst", .flags = "class=CODE,space=0,ovrld,reloc=2,noexec"},
    {.kind = 29, .name = "secconst", .flags = "class=CODE,space=0,reloc=2,noexec"},
    {.kind = 30, .name = "%s", .flags = "class=CODE,space=0,reloc=2,delta=1,noexec,optim="},
    {.kind = 31, .name = "text%u", .flags = "class=CODE,space=0,reloc=4"},
    // The coverage kinds build their flags text at first use.
    {.kind = 32, .name = "codecov_info_hdr", .flags = nullptr},
    {.kind = 33, .name = "codecov_info", .flags = nullptr},
};

CgPsectTable table{.rows = psectRows, .delta = 0, .descriptors = {}};

}  // namespace

CgPsect *kor18_psectOfKind(uint32_t kind) { return psectOfKind(table, kind); }

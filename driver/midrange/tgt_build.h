// Constants of the mid-range build of the driver (korc), for the baseline,
// mid-range and enhanced mid-range cores.  The shared driver sources are
// compiled once per family with the folder of that family's target first on
// the include path.
#ifndef ZV_DRIVER_TGT_BUILD_H
#define ZV_DRIVER_TGT_BUILD_H

// The program's own name.
#define TGT_PROGRAM_NAME "korc"
// The family's code generator and assembler (tool indexes 3 and 4).
#define TGT_CODEGEN_NAME "cgkor"
#define TGT_ASSEMBLER_NAME "askor"
// The chip database in the data directory.
#define TGT_CHIP_DATABASE "korc.ini"
// The addressing unit of the program space (3: words).
#define TGT_CODE_SPACE_UNIT 3
// The addresses of the word spaces (code, config) count words: the
// summaries count one address a word.
#define TGT_WORD_DIVISOR 1
// The base names of the run-time library and of the C library that the
// code generator reads (tgt_std_libraries adds the options' suffixes).
#define TGT_INTLIB_NAME "kor-intlib"
#define TGT_STDLIB_NAME "kor-stdlib"

#endif

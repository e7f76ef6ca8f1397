// Constants of the KOR18 build of the driver (korc18).  The shared driver
// sources are compiled once per family with the folder of that family's
// target first on the include path.
#ifndef ZV_DRIVER_TGT_BUILD_H
#define ZV_DRIVER_TGT_BUILD_H

// The program's own name.
#define TGT_PROGRAM_NAME "korc18"
// The family's code generator and assembler (tool indexes 3 and 4).
#define TGT_CODEGEN_NAME "cgkor18"
#define TGT_ASSEMBLER_NAME "askor18"
// The chip database in the data directory.
#define TGT_CHIP_DATABASE "korc-18.ini"
// The addressing unit of the program space (2: bytes).
#define TGT_CODE_SPACE_UNIT 2
// The addresses of the word spaces (config) count bytes: the summaries
// divide by 2 for words.
#define TGT_WORD_DIVISOR 2
// The base names of the run-time library and of the C library that the
// code generator reads (tgt_std_libraries adds the options' suffixes).
#define TGT_INTLIB_NAME "kor18-intlib"
#define TGT_STDLIB_NAME "kor18-stdlib"

#endif

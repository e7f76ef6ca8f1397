// fileutils: file identification and record probes, the extension-list
// test and the file copy.
//
// A file_id is a 64-bit mask: low bits classify (source, C source, assembly,
// library, object, p-code, missing), high bits name the exact kind.  It is
// computed from the extension and, where the extension is ambiguous or not
// listed, from the contents (p-code marker line, object-record walk, library
// directory walk, ELF header).
#ifndef ZV_FILEUTILS_H
#define ZV_FILEUTILS_H

#include <cstdint>
#include <cstdio>

typedef uint64_t file_id;

// Classifying bits.
#define FID_SOURCE 0x1ull      // a source file
#define FID_C 0x2ull           // a C source file
#define FID_ASM 0x8ull         // an assembly source file
#define FID_LIBRARY 0x10ull    // a library
#define FID_OBJECT 0x20ull     // an object file by its extension
#define FID_PCODE 0x40ull      // p-code
#define FID_MISSING 0x1000ull  // the file does not exist

// A library or archive holding object modules (part of the exact kinds).
#define FID_OBJECT_MODULES 0x4000ull

// Exact kinds (as fileid gives them for existing files).
#define FID_LIB_OBJECTS 0x4010ull  // library of object modules
#define FID_LIB_PCODE 0x2010ull    // library of p-code modules
#define FID_LIB_MIXED 0x6010ull    // ".a" holding both kinds
#define FID_LIB_NONE 0x8010ull     // ".a" holding neither
#define FID_AS 0x200209ull
#define FID_ASM_SRC 0x400209ull
#define FID_S 0x800209ull
#define FID_SX 0x400000020dull  // ".sx" and ".S"
#define FID_C_SRC 0x1203ull
#define FID_USB 0x80000001203ull
#define FID_OBJ_VALID 0x10020ull
#define FID_OBJ_INVALID 0x20020ull
#define FID_O_PCODE 0x20060ull
#define FID_VEM 0x40240ull
#define FID_ELF 0x2000180ull  // any ELF of another machine
#define FID_ELF_KOR 0x400002000180ull
#define FID_ELF_ZEP 0x800002000180ull
#define FID_ELF_DSKOR 0x1000002000180ull
#define FID_ELF_MIPS 0x2000002000180ull
#define FID_ELF_ARM 0x4000002000180ull

// Object record types the probe accepts.
#define FID_REC_FIRST 1  // TEXT
#define FID_REC_END 6    // END closes a module
#define FID_REC_LAST 23  // PSECTBOUND
#define FID_REC_MAXLEN 512

file_id fileid(const char *path);
bool fileid_is_asm_fid(file_id id);
bool fileid_is_c_fid(file_id id);
bool fileid_has(file_id id, file_id mask);
bool fileid_is_asm(const char *path);
bool fileid_is_c(const char *path);

// True when the stream starts with the p-code marker line
// "Version x.y MORVEN Software Intermediate Code".  Moves the position.
bool fileid_is_vem_fp(FILE *stream);
bool fileid_is_vem(const char *path);

// Reads one object record (header and body); true when it is complete and
// valid.  The type read last is kept (getrec_type).
bool getrec(FILE *stream);
int getrec_type(void);
// The name of a record type for traces ("TEXT", ..., "RECRANGE"), or "?".
const char *fileid_recordName(int type);

bool fileid_is_obj_fp(FILE *stream);
bool fileid_is_obj(const char *path);

// 0: no readable library (or not ".lib", ".lpp", ".a"); 1 object modules
// only; 2 p-code modules only; 3 both.
int fileid_is_library(const char *path);

// The kind of a 32-bit ELF file by its machine field, or 0.
file_id which_elf(const char *path);

// Identification from the contents alone.
file_id scan(const char *path);

// The entry of `list` (separated by ",", ";" or ":") equal to the path's
// extension (case-sensitive), interned; NULL when none.
const char *valid_ext(const char *path, const char *list);

// A null-terminated string from the stream (end of stream ends it too),
// interned; NULL when it would exceed 31999 characters.
const char *getString(FILE *stream);

// Copies a file byte for byte; false on any failure, and for the same text
// as source and destination.
bool copyfile(const char *from, const char *to);

#endif

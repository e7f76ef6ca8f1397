// shahash: SHA-1 and SHA-256 digests of memory and of open files, their hex
// text, and hash lists of directory trees ("%s *%s\n" lines of SHA-256 hex
// text and file name) that are written once and verified later.
#ifndef ZV_SHAHASH_H
#define ZV_SHAHASH_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct vector;

#define SHA1_DIGEST_SIZE 20
#define SHA256_DIGEST_SIZE 32

struct sha1_context {
  uint8_t buffer[64];  // the block being filled
  uint32_t count;      // bytes held in buffer
  uint64_t bits;       // message bits already compressed
  uint32_t state[5];   // chaining state
};

struct sha256_context {
  uint8_t buffer[64];
  uint32_t count;
  uint64_t bits;
  uint32_t state[8];
};

void sha1_init(sha1_context *ctx);
void sha1_update(sha1_context *ctx, const void *bytes, size_t length);
void sha1_final(sha1_context *ctx, uint8_t digest[SHA1_DIGEST_SIZE]);

void sha256_init(sha256_context *ctx);
void sha256_update(sha256_context *ctx, const void *bytes, size_t length);
void sha256_final(sha256_context *ctx, uint8_t digest[SHA256_DIGEST_SIZE]);

// Digest of a stream's contents from its current position to its end, read
// straight from its file descriptor; the stream is not closed.  Returns a
// new digest (20 or 32 bytes) that the caller frees with free().
uint8_t *sha1_stream(FILE *stream);
uint8_t *sha256_stream(FILE *stream);

// Lower-case hex text of a digest (40 or 64 characters), a string-cache text.
const char *sha1_hex(const uint8_t *digest);
const char *sha256_hex(const uint8_t *digest);

// One line of a hash list (string-cache texts).
struct sha_record {
  const char *name;  // the file's name as listed
  const char *hex;   // its SHA-256 hex text
};

// Appends a new sha_record for every file below `dir` to `records`; names are
// `prefix` joined to the path below dir with "/" (or "\\" when the flag word
// holds the Windows-host bit 0x10000).  Links to directories are followed,
// but never into a directory that is already being walked.  A file that
// cannot be opened ends the program ("!! Cannot open file ..." on standard
// error, status 1).
void process_dir(uint32_t flags, vector *records, const char *dir, const char *prefix);

// Writes the hash list of the tree `dir` (names begin with dir) to `dest`,
// through a temporary file; true when dest was written.  The destination
// file itself is not listed when it lies inside the tree.
bool sha_writeListFlags(uint32_t flags, const char *dir, const char *dest);
bool sha_writeList(const char *dir, const char *dest);

// True when the list holds at least one line and every listed file (relative
// to `dir`, or to the current directory when dir is NULL) can be read and has
// the listed digest.  Reports nothing.
bool sha_verifyList(const char *dir, const char *listPath);

#endif

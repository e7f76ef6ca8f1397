// shahash: SHA-1 and SHA-256 (FIPS 180-4), stream digests, hex text and the
// hash lists of directory trees.
#include "shahash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileutils.h"
#include "osdep.h"
#include "sigclean.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// ---------------------------------------------------------------------------
// Block compression

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The count must lie between 1 and 31, because a shift by 32 is undefined for a 32-bit value.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t load_be32(const uint8_t *p) {
  // The bytes are widened before the shift; as plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store_be32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Mixes one 64-byte block into the state. The 16 words of the block are stretched to 80, one for
// each round, and the rounds work on copies of the state that are added to it at the end.
void sha1_compress(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int t = 0; t < 16; t++) w[t] = load_be32(block + 4 * t);
  for (int t = 16; t < 80; t++) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; t++) {
    uint32_t f, k;
    // The 80 rounds fall into four groups of 20, each with its own mixing function and constant.
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    uint32_t tmp = rotl(a, 5) + f + e + k + w[t];
    // The values move along from the last to the first, so each is read before it is overwritten;
    // tmp holds the new a because it needs the old e.
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = tmp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

const uint32_t sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Same plan as sha1_compress, with eight state words, 64 rounds and a separate constant for each
// round.
void sha256_compress(uint32_t state[8], const uint8_t block[64]) {
  uint32_t w[64];
  for (int t = 0; t < 16; t++) w[t] = load_be32(block + 4 * t);
  for (int t = 16; t < 64; t++) {
    uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int t = 0; t < 64; t++) {
    uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    uint32_t ch = (e & f) ^ (~e & g);
    uint32_t t1 = h + S1 + ch + sha256_k[t] + w[t];
    uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = S0 + maj;
    // The order matters here too: e needs the old d, and the new a is written last, after b has
    // taken the old one.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// The shared buffering of both algorithms.
template <typename Ctx, void (*Compress)(uint32_t *, const uint8_t *)>
void sha_update(Ctx *ctx, const void *bytes, size_t length) {
  // Fills the buffer and compresses it whenever it is full. With 60 bytes held and 10 arriving, 4
  // complete the block and the other 6 start the next one. A length of 0 changes nothing.
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  while (length > 0) {
    size_t take = 64 - ctx->count;
    if (take > length) take = length;
    memcpy(ctx->buffer + ctx->count, p, take);
    ctx->count += uint32_t(take);
    p += take;
    length -= take;
    // A full block is compressed at once, so count is below 64 between calls; sha_pad relies on
    // that to have room for its marker byte.
    if (ctx->count == 64) {
      Compress(ctx->state, ctx->buffer);
      ctx->bits += 512;
      ctx->count = 0;
    }
  }
}

// The end marker 0x80, zeros and the message length in bits (big-endian);
// from 56 buffered bytes on they spill into a second block.
template <typename Ctx, void (*Compress)(uint32_t *, const uint8_t *)>
void sha_pad(Ctx *ctx) {
  // Taken before the padding is added, because the length covers the message alone: three bytes
  // give 24.
  uint64_t total = ctx->bits + uint64_t(ctx->count) * 8;
  ctx->buffer[ctx->count++] = 0x80;
  // The length needs the last 8 bytes of a block. With 55 message bytes the marker brings count to
  // 56 and one block is enough; with 56 it becomes 57, so this block is filled up with zeros and
  // the length goes into another.
  if (ctx->count > 56) {
    memset(ctx->buffer + ctx->count, 0, 64 - ctx->count);
    Compress(ctx->state, ctx->buffer);
    ctx->count = 0;
  }
  memset(ctx->buffer + ctx->count, 0, 56 - ctx->count);
  // The highest byte goes first: i = 0 shifts by 56, i = 7 by 0, so a length of 24 bits ends up in
  // buffer[63].
  for (int i = 0; i < 8; i++) ctx->buffer[56 + i] = uint8_t(total >> (56 - 8 * i));
  Compress(ctx->state, ctx->buffer);
  ctx->count = 0;
}

const char *sha_hexText(const uint8_t *digest, size_t size) {
  static const char digits[] = "0123456789abcdef";
  // Sized for the longer digest, so size must not exceed SHA256_DIGEST_SIZE. A byte 0x5a becomes
  // "5a", high half first.
  char text[2 * SHA256_DIGEST_SIZE + 1];
  for (size_t i = 0; i < size; i++) {
    text[2 * i] = digits[digest[i] >> 4];
    text[2 * i + 1] = digits[digest[i] & 15];
  }
  text[2 * size] = '\0';
  return cache_string(text);
}

// Feeds everything from the stream's current position to its end, read in
// blocks of 16384 bytes straight from its descriptor.
template <typename Ctx, void (*Update)(Ctx *, const void *, size_t)>
void sha_feedStream(Ctx *ctx, FILE *stream) {
  // Brings the descriptor to the stream's own position (read-ahead or
  // pending output of the stream would otherwise be skipped or lost).
  fflush(stream);
  int fd = fileno(stream);
  // Static, so the buffer takes no stack space, but two threads must not run the same
  // instantiation at once.
  static uint8_t block[16384];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    // A signal that arrives before any data does is no end of file; without the retry the digest
    // would cover only part of the contents.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    Update(ctx, block, size_t(n));
  }
}

// ---------------------------------------------------------------------------
// Hash lists

// Identity of a file, to recognise directories already being walked and the
// destination of a list.
struct sha_fileId {
  dev_t dev;
  ino_t ino;
};

// The state shared by all levels of one recursive walk. dest has a meaning only while skipDest is
// true.
struct sha_walk {
  uint32_t flags;
  vector *records;
  vector *active;  // sha_fileId of the directories being walked
  bool skipDest;   // the destination lies in the tree
  sha_fileId dest;
};

[[noreturn]] void sha_cannotOpen(const char *path) {
  fprintf(stderr, "!! ");
  fprintf(stderr, "Cannot open file \"%s\"", path);
  fputc('\n', stderr);
  exit(1);
}

bool sha_isActive(const sha_walk *w, const struct stat *st) {
  for (uint32_t i = 0; i < vec_size(w->active); i++) {
    const sha_fileId *id = static_cast<const sha_fileId *>(vec_elementAt(w->active, i));
    // An inode number is unique only within its device, so both must agree.
    if (id->dev == st->st_dev && id->ino == st->st_ino) return true;
  }
  return false;
}

// Joins a listed name: "src" and "x.c" give "src/x.c", or "src\x.c" with the Windows bit. An empty
// prefix adds no separator, and a prefix that already ends in one gets no second.
const char *sha_joinName(uint32_t flags, const char *prefix, const char *entry) {
  const char *sep = (flags & OSDEP_HOST_WINDOWS) ? "\\" : "/";
  size_t len = strlen(prefix);
  if (len == 0) return cache_string(entry);
  if (prefix[len - 1] == sep[0]) return cache_concat(prefix, entry);
  return cache_printf("%s%s%s", prefix, sep, entry);
}

// Walks one directory and calls itself for those below it. `dir` is the path used to open things,
// `prefix` the name that goes into the records, and both grow by the same entry at each level.
// Records come in the order readdir delivers, and nothing here sorts them. A directory that cannot
// be opened adds none.
void sha_walkDir(sha_walk *w, const char *dir, const char *prefix) {
  DIR *d = opendir(dir);
  if (d == nullptr) return;
  struct stat self;
  sha_fileId *id = nullptr;
  if (fstat(dirfd(d), &self) == 0) {
    id = static_cast<sha_fileId *>(mem_calloc(sizeof(sha_fileId)));
    id->dev = self.st_dev;
    id->ino = self.st_ino;
    // Entered before the entries are read, so that a link from below to this directory is
    // recognised.
    vec_add(w->active, id);
  }
  while (struct dirent *ent = readdir(d)) {
    if (strcmp(ent->d_name, ".") == 0 || strcmp(ent->d_name, "..") == 0) continue;
    const char *path = cache_printf("%s/%s", dir, ent->d_name);
    const char *name = sha_joinName(w->flags, prefix, ent->d_name);
    struct stat st;
    // stat follows links, so a link to a directory is walked and a link to a file is hashed by its
    // contents. When stat fails, the entry still goes on to fopen, whose failure ends the program.
    bool known = stat(path, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
      // A link back to a directory being walked would never end.
      if (!sha_isActive(w, &st)) sha_walkDir(w, path, name);
      continue;
    }
    // Compared by identity and not by name, so the destination is also recognised through a link
    // or a differently written path.
    if (known && w->skipDest && st.st_dev == w->dest.dev && st.st_ino == w->dest.ino) continue;
    FILE *f = fopen(path, "rb");
    if (f == nullptr) sha_cannotOpen(path);
    uint8_t *digest = sha256_stream(f);
    fclose(f);
    sha_record *rec = static_cast<sha_record *>(mem_calloc(sizeof(sha_record)));
    rec->name = name;
    rec->hex = sha256_hex(digest);
    free(digest);
    vec_add(w->records, rec);
  }
  closedir(d);
  if (id != nullptr) {
    // Each nested call removes its own entry before it returns, so the last element is the one
    // added above. When fstat failed, nothing was added and nothing may be popped.
    vec_pop(w->active);
    free(id);
  }
}

void sha_walkTree(uint32_t flags, vector *records, const char *dir, const char *prefix,
                  const char *dest) {
  sha_walk w = {};
  w.flags = flags;
  w.records = records;
  w.active = vec_new();
  struct stat st;
  // A destination that does not exist yet has no identity to compare, and skipDest stays false.
  if (dest != nullptr && stat(dest, &st) == 0) {
    w.skipDest = true;
    w.dest.dev = st.st_dev;
    w.dest.ino = st.st_ino;
  }
  sha_walkDir(&w, dir, prefix);
  vec_destroy(w.active);
}

// Covers the blank and the ASCII codes from tab to carriage return, independent of the locale.
bool sha_isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Checks the lines of an open list against the files they name (relative to
// the current directory).
bool sha_checkLines(FILE *list) {
  // Stays false for a list without lines, so an empty list does not pass.
  bool any = false;
  while (const char *line = cache_readLine(list)) {
    any = true;
    // Splits a line such as "ab12 *src/x.c": the text before the first blank is the digest, then
    // blanks and one "*" are skipped and "src/x.c" is left. A line without a blank fails the whole
    // list.
    const char *blank = strchr(line, ' ');
    if (blank == nullptr) return false;
    const char *expected = cache_stringN(line, size_t(blank - line));
    const char *start = blank;
    const char *end = line + strlen(line);
    while (start < end && sha_isSpace(*start)) start++;
    while (end > start && sha_isSpace(end[-1])) end--;
    if (start < end && *start == '*') start++;
    const char *name = cache_stringN(start, size_t(end - start));
    FILE *f = fopen(name, "rb");
    if (f == nullptr) return false;
    uint8_t *digest = sha256_stream(f);
    fclose(f);
    // The comparison is exact, so digests in upper-case hex do not match.
    bool same = strcmp(sha256_hex(digest), expected) == 0;
    free(digest);
    if (!same) return false;
  }
  return any;
}

}  // namespace

// ---------------------------------------------------------------------------
// Digests

void sha1_init(sha1_context *ctx) {
  // Clears count and bits as well; updates and the padding build on both starting at 0.
  memset(ctx, 0, sizeof *ctx);
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->state[4] = 0xc3d2e1f0;
}

void sha1_update(sha1_context *ctx, const void *bytes, size_t length) {
  sha_update<sha1_context, sha1_compress>(ctx, bytes, length);
}

// The padding goes through the same state, so the context must be initialised again before it can
// take another message.
void sha1_final(sha1_context *ctx, uint8_t digest[SHA1_DIGEST_SIZE]) {
  sha_pad<sha1_context, sha1_compress>(ctx);
  for (int i = 0; i < 5; i++) store_be32(digest + 4 * i, ctx->state[i]);
}

void sha256_init(sha256_context *ctx) {
  static const uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  memset(ctx, 0, sizeof *ctx);
  memcpy(ctx->state, initial, sizeof initial);
}

void sha256_update(sha256_context *ctx, const void *bytes, size_t length) {
  sha_update<sha256_context, sha256_compress>(ctx, bytes, length);
}

void sha256_final(sha256_context *ctx, uint8_t digest[SHA256_DIGEST_SIZE]) {
  sha_pad<sha256_context, sha256_compress>(ctx);
  for (int i = 0; i < 8; i++) store_be32(digest + 4 * i, ctx->state[i]);
}

// Runs the whole init, update and final sequence on a context of its own, so calls share no hash
// state.
uint8_t *sha1_stream(FILE *stream) {
  sha1_context ctx;
  sha1_init(&ctx);
  sha_feedStream<sha1_context, sha1_update>(&ctx, stream);
  uint8_t *digest = static_cast<uint8_t *>(mem_calloc(SHA1_DIGEST_SIZE));
  sha1_final(&ctx, digest);
  return digest;
}

uint8_t *sha256_stream(FILE *stream) {
  sha256_context ctx;
  sha256_init(&ctx);
  sha_feedStream<sha256_context, sha256_update>(&ctx, stream);
  uint8_t *digest = static_cast<uint8_t *>(mem_calloc(SHA256_DIGEST_SIZE));
  sha256_final(&ctx, digest);
  return digest;
}

const char *sha1_hex(const uint8_t *digest) { return sha_hexText(digest, SHA1_DIGEST_SIZE); }

const char *sha256_hex(const uint8_t *digest) { return sha_hexText(digest, SHA256_DIGEST_SIZE); }

// ---------------------------------------------------------------------------
// Hash lists

void process_dir(uint32_t flags, vector *records, const char *dir, const char *prefix) {
  // Without a destination no file is left out.
  sha_walkTree(flags, records, dir, prefix, nullptr);
}

bool sha_writeListFlags(uint32_t flags, const char *dir, const char *dest) {
  vector *records = vec_new();
  // `dir` serves both as the place to walk and as the prefix, so a relative `dir` gives names that
  // are valid from the current directory.
  sha_walkTree(flags, records, dir, dir, dest);
  // The list is written beside the old one once the tree has been walked
  // (so that the new file is not listed) and takes its place when complete.
  BesideFile file;
  int fd = osdep_createBeside(dest, "manifest", &file);
  FILE *out = fd >= 0 ? fdopen(fd, "w") : nullptr;
  // Without a FILE nothing else would close the descriptor; the temporary file itself is removed
  // by osdep_discardBeside below.
  if (fd >= 0 && !out) close(fd);
  bool written = out != nullptr;
  // Runs to the end even after a failed write, because it also frees the records. Their texts
  // belong to the string cache and are not freed.
  for (uint32_t i = 0; i < vec_size(records); i++) {
    sha_record *rec = static_cast<sha_record *>(vec_elementAt(records, i));
    if (written && fprintf(out, "%s *%s\n", rec->hex, rec->name) < 0) written = false;
    free(rec);
  }
  vec_destroy(records);
  if (!written) {
    if (fd >= 0) osdep_discardBeside(out, file);
    return false;
  }
  // Buffered output may fail only when it is flushed here, so success is known just after this
  // call has also renamed the file into place.
  return osdep_finishBeside(out, file) == 0;
}

bool sha_writeList(const char *dir, const char *dest) {
  return sha_writeListFlags(osdep_hostFlags(), dir, dest);
}

bool sha_verifyList(const char *dir, const char *listPath) {
  // Opened before the directory changes, so a relative listPath is taken from the caller's
  // directory and not from `dir`.
  FILE *list = fopen(listPath, "r");
  if (list == nullptr) return false;
  char *saved = nullptr;
  if (dir != nullptr) {
    // The current directory belongs to the whole process. It is saved here and restored after the
    // check whether or not the list matched; with `dir` NULL, saved stays null and nothing is
    // restored.
    saved = osdep_getcwd();
    if (chdir(dir) != 0) {
      free(saved);
      fclose(list);
      return false;
    }
  }
  bool ok = sha_checkLines(list);
  fclose(list);
  if (saved != nullptr) {
    if (chdir(saved) != 0) {
      // The former directory vanished; nothing better can be done.
    }
    free(saved);
  }
  return ok;
}

// SHA digests, stream digests and the hash lists of directory trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "osdep.h"
#include "shahash.h"
#include "test_support.h"
#include "vector.h"

namespace {

// These tests check SHA-1 and SHA-256 at two levels. In-memory messages go through init, update,
// final and hex, and are compared with known digests or with the same message fed in pieces. Files
// and directory trees built in a scratch directory are then hashed as streams, walked into
// records, and written to lists that are verified again. Generated messages use a byte pattern
// that repeats only after 256 bytes, so in the lengths used here no two bytes are equal and a
// misplaced one changes the digest.
std::string patternBytes(size_t n) {
  std::string m;
  for (size_t i = 0; i < n; i++) m.push_back(static_cast<char>((i * 7 + 3) % 256));
  return m;
}

// The length is passed separately from the data, so an empty message is simply an update of zero
// bytes. Returning std::string gives the caller its own copy of the hex text.
std::string sha256Of(const std::string &m) {
  sha256_context ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, m.data(), m.size());
  uint8_t d[SHA256_DIGEST_SIZE];
  sha256_final(&ctx, d);
  return sha256_hex(d);
}

std::string sha1Of(const std::string &m) {
  sha1_context ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, m.data(), m.size());
  uint8_t d[SHA1_DIGEST_SIZE];
  sha1_final(&ctx, d);
  return sha1_hex(d);
}

// One message with both expected digests in lower-case hex. The label only names the case in a
// failure report.
struct DigestCase {
  const char *label;
  std::string message;
  const char *sha256;
  const char *sha1;
};

// Published test vectors, and messages around the block boundary where the
// end marker and the length spill into a second block.
std::vector<DigestCase> digestCases() {
  // The end marker takes 1 byte and the length 8, so 55 bytes still fit one 64-byte block (55 + 9
  // = 64), while 56 need a second. In the same way 119 bytes fill two blocks exactly and 120 need
  // a third.
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"55 bytes", patternBytes(55),
       "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b",
       "ddf57317ef34bfee3b6df83d359098930eb278bc"},
      {"56 bytes", patternBytes(56),
       "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27",
       "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
      {"63 bytes", patternBytes(63),
       "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055",
       "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
      {"64 bytes", patternBytes(64),
       "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241",
       "bede92be29c3874e1b54ddc77988d606fc857a8e"},
      {"65 bytes", patternBytes(65),
       "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e",
       "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
      {"119 bytes", patternBytes(119),
       "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e",
       "504e27376a6e0f0dba8295b85cb25dc4dfa17d23"},
      {"120 bytes", patternBytes(120),
       "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5",
       "82134b02fb3f702491be9bed581eeab59334acb2"},
  };
}

TEST(ShaDigest, KnownVectors) {
  for (const DigestCase &c : digestCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sha256Of(c.message), c.sha256);
    EXPECT_EQ(sha1Of(c.message), c.sha1);
  }
}

// Feeding a message in two pieces, split anywhere, gives the digest of the
// whole message.
TEST(ShaDigest, PiecewiseUpdateMatchesWhole) {
  // 150 bytes make two full blocks and 22 bytes more, so the splits fall inside blocks as well as
  // exactly on the boundaries at 64 and 128.
  std::string m = patternBytes(150);
  std::string whole256 = sha256Of(m), whole1 = sha1Of(m);
  // Both ends are included: split 0 makes the first update empty, split 150 the second.
  for (size_t split = 0; split <= m.size(); split++) {
    SCOPED_TRACE(split);
    sha256_context c256;
    sha256_init(&c256);
    sha256_update(&c256, m.data(), split);
    // At split 10, for example, this piece of 140 bytes must first top up the pending block with
    // 54, then pass one whole block and leave 22 for the final step.
    sha256_update(&c256, m.data() + split, m.size() - split);
    uint8_t d256[SHA256_DIGEST_SIZE];
    sha256_final(&c256, d256);
    EXPECT_EQ(sha256_hex(d256), whole256);

    sha1_context c1;
    sha1_init(&c1);
    sha1_update(&c1, m.data(), split);
    sha1_update(&c1, m.data() + split, m.size() - split);
    uint8_t d1[SHA1_DIGEST_SIZE];
    sha1_final(&c1, d1);
    EXPECT_EQ(sha1_hex(d1), whole1);
  }
}

// ---------------------------------------------------------------------------
// Files and trees

class ShaFiles : public ::testing::Test {
 protected:
  std::string path(const std::string &rel) const { return root + "/" + rel; }
  void write(const std::string &rel, const std::string &text) const { writeFile(path(rel), text); }
  // A failed ASSERT leaves only this helper, and the calling test runs on. The leading :: is
  // needed to reach the system call instead of this method.
  void mkdir(const std::string &rel) const { ASSERT_EQ(::mkdir(path(rel).c_str(), 0777), 0); }
  std::string read(const std::string &rel) const { return readFile(path(rel)); }
  // The sorted "name hex" pairs process_dir gives for a directory.
  std::vector<std::string> walk(uint32_t flags, const std::string &dir,
                                const std::string &prefix) const {
    vector *records = vec_new();
    process_dir(flags, records, dir.c_str(), prefix.c_str());
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(records); i++) {
      sha_record *r = static_cast<sha_record *>(vec_elementAt(records, i));
      out.push_back(std::string(r->name) + " " + r->hex);
      // The walk leaves its records to the caller. Name and digest are copied into the string
      // above before the record is released.
      free(r);
    }
    vec_destroy(records);
    // Directory entries come in no fixed order, so the pairs are sorted to be comparable with a
    // literal list.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Three files at three depths: a short one, one of 70000 bytes, which is more than 64 KiB, and
  // an empty one that must still be listed. Each directory has to exist before a file is written
  // into it.
  void tree() const {
    write("a.txt", "abc");
    mkdir("sub");
    write("sub/b.bin", std::string(70000, 'x'));
    mkdir("sub/deep");
    write("sub/deep/c", "");
  }
  ScratchDir scratch;
  WorkingDirGuard cwd;  // goes first: back to the old directory, then the scratch one goes
  const std::string &root = scratch.path;
};

// The SHA-256 digests of "abc" and of the empty message, as in the known vectors above.
const char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST_F(ShaFiles, StreamDigestStartsAtTheStreamPosition) {
  // The same million letters as in the known vectors, so that digest applies to the file as well.
  write("f", std::string(1000000, 'a'));
  FILE *f = fopen(path("f").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The digest comes back in heap memory that the caller must free.
  uint8_t *d = sha256_stream(f);
  EXPECT_STREQ(sha256_hex(d), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  free(d);

  // After a buffered read of three bytes the digest covers the rest only.
  rewind(f);
  char head[3];
  // The FILE buffer may have read far beyond these three bytes. The digest must therefore continue
  // through the same stream and not from the descriptor's position; it then covers 999997 bytes.
  ASSERT_EQ(fread(head, 1, 3, f), 3u);
  d = sha1_stream(f);
  EXPECT_STREQ(sha1_hex(d), sha1Of(std::string(1000000 - 3, 'a')).c_str());
  free(d);
  fclose(f);
}

TEST_F(ShaFiles, WalkListsEveryFileWithItsPrefix) {
  tree();
  std::string big = sha256Of(std::string(70000, 'x'));
  // Listed names start with the prefix, not with the directory that was opened, so the scratch
  // path does not show up in them.
  EXPECT_EQ(walk(0, root, "."),
            (std::vector<std::string>{"./a.txt " + std::string(kAbc), "./sub/b.bin " + big,
                                      "./sub/deep/c " + std::string(kEmpty)}));
  // A separator ending the prefix is not doubled; the Windows-host flag
  // joins with backslashes.
  EXPECT_EQ(walk(0, path("sub/deep"), "p/"),
            (std::vector<std::string>{"p/c " + std::string(kEmpty)}));
  // The flag changes only the names. The files are still found in the host's own tree and their
  // digests stay the same.
  EXPECT_EQ(walk(OSDEP_HOST_WINDOWS, root, "."),
            (std::vector<std::string>{".\\a.txt " + std::string(kAbc), ".\\sub\\b.bin " + big,
                                      ".\\sub\\deep\\c " + std::string(kEmpty)}));
  // A directory that does not exist gives an empty result and does not end the process.
  EXPECT_TRUE(walk(0, path("missing"), "x").empty());
}

TEST_F(ShaFiles, WalkFollowsDirectoryLinksButNotIntoACycle) {
  // This directory lies beside t, so a walk of t can reach it only through the link t/ext.
  mkdir("outside");
  write("outside/o", "abc");
  mkdir("t");
  write("t/f", "");
  mkdir("t/d");
  ASSERT_EQ(symlink("..", path("t/d/up").c_str()), 0);         // back to t
  ASSERT_EQ(symlink(".", path("t/d/self").c_str()), 0);        // to d itself
  ASSERT_EQ(symlink("../outside", path("t/ext").c_str()), 0);  // elsewhere
  // Directory d holds nothing but links back to itself and its parent, so it adds no entry. The
  // linked file is listed under the link's name, t/ext/o, not under its real place.
  EXPECT_EQ(walk(0, path("t"), "t"), (std::vector<std::string>{"t/ext/o " + std::string(kAbc),
                                                               "t/f " + std::string(kEmpty)}));
}

TEST_F(ShaFiles, WrittenListVerifiesUntilAFileChanges) {
  tree();
  // The list is made for ".", so its names are relative and stay usable from another starting
  // directory.
  ASSERT_EQ(chdir(root.c_str()), 0);
  // The name is the scratch path with a suffix, so the list lies beside the tree and not in it.
  // That is why the test removes it by hand at the end.
  std::string list = root + ".list";
  ASSERT_TRUE(sha_writeList(".", list.c_str()));
  std::string text = readFile(list);
  EXPECT_NE(text.find(std::string(kAbc) + " *./a.txt\n"), std::string::npos);
  EXPECT_NE(text.find(std::string(kEmpty) + " *./sub/deep/c\n"), std::string::npos);

  // Verified from elsewhere with the directory argument, and from inside.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_TRUE(sha_verifyList(root.c_str(), list.c_str()));
  // With a null buffer getcwd allocates the result, which is freed below.
  char *cwd = getcwd(nullptr, 0);
  EXPECT_STREQ(cwd, "/");  // the former directory is restored
  free(cwd);
  ASSERT_EQ(chdir(root.c_str()), 0);
  // Without a directory argument the names are taken from the current directory.
  EXPECT_TRUE(sha_verifyList(nullptr, list.c_str()));

  // The new content has the same length as the old, so only the digest can reveal the change.
  write("sub/b.bin", std::string(70000, 'y'));
  EXPECT_FALSE(sha_verifyList(root.c_str(), list.c_str()));
  unlink(list.c_str());
}

// A list kept inside the tree it describes is not listed itself, so it can be
// written again and still verifies.
TEST_F(ShaFiles, ListInsideTheTreeStillVerifiesAfterRewriting) {
  tree();
  ASSERT_EQ(chdir(root.c_str()), 0);
  ASSERT_TRUE(sha_writeList(".", "manifest"));
  // This time the list already exists when the tree is walked. If it were listed, its recorded
  // digest would be that of the old content and verification would fail.
  ASSERT_TRUE(sha_writeList(".", "manifest"));
  EXPECT_EQ(read("manifest").find("manifest"), std::string::npos);
  EXPECT_TRUE(sha_verifyList(root.c_str(), path("manifest").c_str()));
}

TEST_F(ShaFiles, ListLineForms) {
  write("f", "abc");
  std::string upper = kAbc;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  // A list passes only if it has at least one line and every line holds. In "second line bad" the
  // first line is correct, yet the second, with the empty message's digest for f, fails the whole
  // list. Digests are compared with case, so upper-case hex is refused.
  struct Case {
    const char *label;
    std::string list;
    bool ok;
  } cases[] = {
      {"star form", std::string(kAbc) + " *f\n", true},
      {"text form", std::string(kAbc) + "  f\n", true},
      {"no line end, trailing blanks", std::string(kAbc) + " *f  ", true},
      {"upper-case digest", upper + " *f\n", false},
      {"wrong digest", std::string(kEmpty) + " *f\n", false},
      {"no blank", std::string(kAbc) + "\n", false},
      {"empty list", "", false},
      {"second line bad", std::string(kAbc) + " *f\n" + kEmpty + " *f\n", false},
      {"file missing", std::string(kAbc) + " *gone\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The list is stored next to f, and its names are resolved against root. Each case replaces
    // the previous list.
    write("list", c.list);
    EXPECT_EQ(sha_verifyList(root.c_str(), path("list").c_str()), c.ok);
  }
  // A missing list or directory is reported as false; the process goes on.
  EXPECT_FALSE(sha_verifyList(root.c_str(), path("no-such-list").c_str()));
  EXPECT_FALSE(sha_verifyList(path("no-such-dir").c_str(), path("list").c_str()));
}

TEST_F(ShaFiles, UnreadableFileEndsTheWalk) {
  write("f", "abc");
  // A link without a target cannot be opened by any user, whereas permission bits would not stop
  // root.
  ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
  std::string dest = root + ".list";
  // The exit happens in a child process. Unlike verification, which answers false for a missing
  // file, writing a list stops at the first file it cannot open.
  EXPECT_EXIT(sha_writeList(root.c_str(), dest.c_str()), ::testing::ExitedWithCode(1),
              "!! Cannot open file \"" + root + "/dangling\"");
  // The child works on the same file system, so a list it had begun would be visible here.
  EXPECT_NE(access(dest.c_str(), F_OK), 0);  // no partial list
}

}  // namespace

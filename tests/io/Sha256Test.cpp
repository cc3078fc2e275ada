// SHA-256 against the FIPS 180-4 examples, across block edges, and of files.
#include "io/Sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"

using namespace torven;

TEST(Sha256, TheStandardsExamplesAndEveryPaddingCase) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(Sha256Hex(text), digest) << text.size();
  // Fed in pieces of any size, the same digest.
  const std::string text(200, 'x');
  for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u}) {
    Sha256 hash;
    for (std::size_t at = 0; at < text.size(); at += piece) hash.Update(std::string_view(text).substr(at, piece));
    EXPECT_EQ(hash.HexDigest(), Sha256Hex(text)) << piece;
  }
  TempDir dir;
  EXPECT_EQ(Sha256OfFile(dir.Write("abc", "abc")), Sha256Hex("abc"));
  EXPECT_EQ(Sha256OfFile(dir / "none"), "");
  // A device or a pipe may never end: not hashed, at once.
  EXPECT_EQ(Sha256OfFile("/dev/zero"), "");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(Sha256OfFile(dir / "fifo"), "");
  // A hash that is told to stop gives none.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(Sha256OfFile(dir / "abc", &stop), "");
}

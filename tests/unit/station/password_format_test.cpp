// The header of a stored password hash, read before any hashing: what the
// library accepts is read, what it would refuse or what costs too much is not,
// and a cut line never passes for a hash.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "app/password_format.h"

namespace vorn {
namespace {

// One hash of "pw" is made before the first test and shared by them all, since each hashing costs
// real time and memory; the tests only read it. They build damaged texts around its tail, so that
// the part under test is the only thing wrong.
class PasswordFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_GE(sodium_init(), 0);
    char out[crypto_pwhash_STRBYTES];
    ASSERT_EQ(
        crypto_pwhash_str(out, "pw", 2, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), 0);
    hash_ = out;
  }
  // The library's own hash of "pw", and its "$salt$digest" tail.
  static const std::string& hash() { return hash_; }
  // Two searches from the end: the first finds the '$' before the digest, the second, starting one
  // character earlier, the '$' before the salt. "...,p=1$SALT$DIGEST" gives "$SALT$DIGEST",
  // leading '$' included, ready to follow other parameters.
  static std::string tail() {
    std::size_t p = hash_.rfind('$');
    return hash_.substr(hash_.rfind('$', p - 1));
  }
  // True only when the text parses and "pw" hashed with its salt and cost gives its digest.
  static bool library_accepts(const std::string& h) { return crypto_pwhash_str_verify(h.c_str(), "pw", 2) == 0; }

 private:
  static inline std::string hash_;
};

TEST_F(PasswordFormatTest, TheLibrarysOwnHashesAreRead) {
  const PasswordHashReading id = read_password_hash(hash());
  ASSERT_TRUE(id.ok()) << id.problem;
  EXPECT_EQ(id.header.algorithm, PasswordHashAlgorithm::argon2id);
  EXPECT_EQ(id.header.version, 19u);
  // The library's limit is in bytes and the header's m in KiB: 67108864 / 1024 = 65536.
  EXPECT_EQ(id.header.memory_kib, crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024);
  EXPECT_EQ(id.header.passes, crypto_pwhash_OPSLIMIT_INTERACTIVE);
  EXPECT_EQ(id.header.lanes, 1u);
  EXPECT_EQ(id.header.salt_bytes, crypto_pwhash_SALTBYTES);
  EXPECT_EQ(id.header.digest_bytes, 32u);

  // Argon2i, which the library's check also takes, at its moderate cost.
  char out[crypto_pwhash_argon2i_STRBYTES];
  ASSERT_EQ(crypto_pwhash_argon2i_str(out, "pw", 2, crypto_pwhash_argon2i_OPSLIMIT_MODERATE,
                                      crypto_pwhash_argon2i_MEMLIMIT_MODERATE),
            0);
  const PasswordHashReading i = read_password_hash(out);
  ASSERT_TRUE(i.ok()) << out << ": " << i.problem;
  EXPECT_EQ(i.header.algorithm, PasswordHashAlgorithm::argon2i);
  EXPECT_EQ(i.header.memory_kib, crypto_pwhash_argon2i_MEMLIMIT_MODERATE / 1024);
  EXPECT_EQ(i.header.passes, crypto_pwhash_argon2i_OPSLIMIT_MODERATE);
}

TEST_F(PasswordFormatTest, EveryCutOfAHashIsRefused) {
  const std::string& h = hash();
  // n stops one short of the full size, so the empty text is tried and the whole hash is not.
  for (std::size_t n = 0; n < h.size(); ++n) {
    const PasswordHashReading r = read_password_hash(std::string_view(h).substr(0, n));
    EXPECT_FALSE(r.ok()) << h.substr(0, n);
    EXPECT_FALSE(r.problem.empty());
  }
  // With one digest character gone the rest still looks like base64, so the reason must say that
  // the hash was cut.
  EXPECT_NE(read_password_hash(h.substr(0, h.size() - 1)).problem.find("tronqué"), std::string::npos);
}

// Damaged hashes the library's check refuses too: the reading must not take
// one that the library would then turn down as a wrong password.
TEST_F(PasswordFormatTest, WhatTheLibraryRefusesIsRefusedBeforeHashing) {
  const std::string t = tail();
  const std::string params = "m=65536,t=2,p=1";
  const struct {
    const char* name;
    std::string text;
    const char* problem;  // a piece of the operator's reason
  } cases[] = {
      {"ClearText", "MELQ4", "Argon2id"},
      {"Blank", " ", "Argon2id"},
      {"LeadingBlank", " " + hash(), "Argon2id"},
      {"OtherScheme", "$2y$10$abcdefghijklmnopqrstuv", "Argon2id"},
      {"Argon2d", "$argon2d$v=19$" + params + t, "Argon2id"},
      {"UpperCase", "$ARGON2ID$v=19$" + params + t, "Argon2id"},
      {"NoVersion", "$argon2id$" + params + t, "version"},
      {"OldVersion", "$argon2id$v=16$" + params + t, "v=19"},
      {"LeadingZero", "$argon2id$v=19$m=065536,t=2,p=1" + t, "m, t, p"},
      {"PlusSign", "$argon2id$v=19$m=+65536,t=2,p=1" + t, "m, t, p"},
      {"ParametersOutOfOrder", "$argon2id$v=19$t=2,m=65536,p=1" + t, "m, t, p"},
      {"NoLanes", "$argon2id$v=19$m=65536,t=2" + t, "m, t, p"},
      {"NumberBeyond32Bits", "$argon2id$v=19$m=4294967296,t=2,p=1" + t, "m, t, p"},
      {"ZeroPasses", "$argon2id$v=19$m=65536,t=0,p=1" + t, "bornes"},
      {"ZeroLanes", "$argon2id$v=19$m=65536,t=2,p=0" + t, "bornes"},
      {"TooLittleMemoryForTheLanes", "$argon2id$v=19$m=64,t=2,p=9" + t, "bornes"},
      {"Padding", hash() + "=", "en trop"},
      {"TrailingText", hash() + "$x", "en trop"},
      {"OneMoreDigestCharacter", hash() + "x", "trop longue"},
      {"TrailingNewline", hash() + "\n", "en trop"},
      {"NoSalt", "$argon2id$v=19$" + params + "$" + t.substr(t.rfind('$')), "sel"},
      {"ShortSalt", "$argon2id$v=19$" + params + "$AAAAAAAAAA" + t.substr(t.rfind('$')), "sel"},
      {"SaltWithNonZeroLastBits", "$argon2id$v=19$" + params + "$AAAAAAAAAAB" + t.substr(t.rfind('$')), "sel"},
      {"DigestTooLong", hash().substr(0, hash().size() - 1) + "AAAAAA", "trop longue"},
      {"TooLongForTheLibrary", hash() + std::string(40, 'A'), "trop long"},
  };
  // Some cases sit just past a bound. 4294967296 is 2^32, one more than 32 bits hold; 9 lanes need
  // 9 x 8 = 72 KiB, more than m=64. Ten salt characters carry 60 bits, short of 8 bytes; eleven
  // carry 66, and the final B sets one of the 2 spare bits, which must be zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PasswordHashReading r = read_password_hash(c.text);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    // Skips the '$' and looks for the first ten characters of the real salt.
    EXPECT_EQ(r.problem.find(t.substr(1, 10)), std::string::npos) << "the reason never quotes the salt";
    // Checks the other direction: a case belongs in this table only if the library refuses it too.
    EXPECT_FALSE(library_accepts(c.text)) << "the library takes it: the reading is too strict";
  }
}

// The cost a hash asks for is bounded by the library's moderate limits of its
// algorithm; nothing is computed to find that out.
TEST_F(PasswordFormatTest, CostBeyondTheModerateLimitsIsRefused) {
  const std::string t = tail();
  const struct {
    std::string header;
    bool ok;
  } cases[] = {
      {"$argon2id$v=19$m=262144,t=3,p=1", true},
      {"$argon2id$v=19$m=262145,t=3,p=1", false},
      {"$argon2id$v=19$m=262144,t=4,p=1", false},
      {"$argon2id$v=19$m=1048576,t=2,p=1", false},
      {"$argon2id$v=19$m=4294967295,t=4294967295,p=1", false},
      {"$argon2id$v=19$m=8,t=1,p=1", true},
      {"$argon2id$v=19$m=262144,t=1,p=32768", true},
      {"$argon2i$v=19$m=131072,t=6,p=1", true},
      {"$argon2i$v=19$m=131073,t=6,p=1", false},
      {"$argon2i$v=19$m=131072,t=7,p=1", false},
      {"$argon2i$v=19$m=262144,t=3,p=1", false},
  };
  // Memory and passes are bounded separately, each tried at its limit and one above. For argon2i,
  // 262144 x 3 equals 131072 x 6, so a check on the product alone would let the last case through.
  // With 32768 lanes, 8 KiB each makes exactly 262144, the least memory allowed and also the
  // limit.
  for (const auto& c : cases) {
    // The tail was computed at another cost and would not match these parameters; that does not
    // matter here, as only the form and the cost are read.
    const PasswordHashReading r = read_password_hash(c.header + t);
    EXPECT_EQ(r.ok(), c.ok) << c.header << ": " << r.problem;
    if (!c.ok) {
      EXPECT_NE(r.problem.find("trop de calcul"), std::string::npos) << r.problem;
    }
  }
  const PasswordHashReading big = read_password_hash("$argon2id$v=19$m=1048576,t=2,p=1" + t);
  EXPECT_NE(big.problem.find("m=1048576"), std::string::npos) << big.problem;
  EXPECT_NE(big.problem.find("m=262144"), std::string::npos) << "the reason gives the limit: " << big.problem;
}

}  // namespace
}  // namespace vorn

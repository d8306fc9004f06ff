#pragma once
// Reading the header of a stored password hash before it is checked.
//
// The hash names its own cost: "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$
// <salt>$<digest>", salt and digest in unpadded base 64. Checking a password
// computes that cost in full, so a settings line asking for 1 GiB would hold
// the window for seconds at every OK. The header is therefore read here first,
// and a hash is refused unless libsodium would accept its form, its digest
// has the 32 bytes of libsodium's own hashes (so that a cut line is told
// apart from a wrong password), and its cost stays within libsodium's
// "moderate" limits for its algorithm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

enum class PasswordHashAlgorithm { argon2id, argon2i };

struct PasswordHashHeader {
  PasswordHashAlgorithm algorithm = PasswordHashAlgorithm::argon2id;
  std::uint32_t version = 0;
  std::uint32_t memory_kib = 0;  // m
  std::uint32_t passes = 0;      // t
  std::uint32_t lanes = 0;       // p
  std::size_t salt_bytes = 0;
  std::size_t digest_bytes = 0;
};

struct PasswordHashReading {
  PasswordHashHeader header;
  // Empty when the hash can be checked; otherwise why not, in the station's
  // language, for the operator (it never quotes the salt or the digest).
  std::string problem;
  bool ok() const { return problem.empty(); }
};

// Reads `stored` (the setting's text, without quotes).
PasswordHashReading read_password_hash(std::string_view stored);

// The most a hash of `algorithm` may ask for: libsodium's moderate limits.
std::uint32_t max_memory_kib(PasswordHashAlgorithm algorithm);
std::uint32_t max_passes(PasswordHashAlgorithm algorithm);

}  // namespace vorn

#include "app/password_format.h"

#include <sodium.h>

#include <limits>
#include <vector>

namespace vorn {
namespace {

// The digest length of the library's own hashes.
constexpr std::size_t kDigestBytes = 32;

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The text still to read. A step that fails because the text ends where it
// needs more says so: a cut line is told from a damaged one.
struct Cursor {
  std::string_view s;
  bool ran_out = false;

  // Cuts `prefix` off the front.
  bool take(std::string_view prefix) {
    ran_out = false;
    if (s.substr(0, prefix.size()) == prefix) {
      s.remove_prefix(prefix.size());
      return true;
    }
    ran_out = s.size() < prefix.size() && prefix.substr(0, s.size()) == s;
    return false;
  }

  // A decimal number as libsodium reads one: at least one digit, no leading
  // zero, at most 2^32 - 1.
  bool take_number(std::uint32_t& value) {
    ran_out = false;
    std::size_t n = 0;
    std::uint64_t acc = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
      acc = acc * 10 + std::uint64_t(s[n] - '0');
      if (acc > std::numeric_limits<std::uint32_t>::max()) return false;
      ++n;
    }
    ran_out = n == 0 && s.empty();
    if (n == 0 || (s[0] == '0' && n > 1)) return false;
    value = std::uint32_t(acc);
    s.remove_prefix(n);
    return true;
  }

  // Unpadded base 64 up to the next character outside its alphabet, decoded
  // by the library's own routine (so with its rule on the last bits).
  bool take_base64(std::size_t& bytes) {
    ran_out = false;
    std::vector<unsigned char> bin(s.size() + 1);
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bin.data(), bin.size(), s.data(), s.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0) {
      // Failing on the last characters of the text: cut within the field.
      ran_out = s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") ==
                std::string_view::npos;
      return false;
    }
    s.remove_prefix(std::size_t(end - s.data()));
    bytes = len;
    return true;
  }
};

}  // namespace

std::uint32_t max_memory_kib(PasswordHashAlgorithm algorithm) {
  return algorithm == PasswordHashAlgorithm::argon2id ? crypto_pwhash_argon2id_MEMLIMIT_MODERATE / 1024U
                                                      : crypto_pwhash_argon2i_MEMLIMIT_MODERATE / 1024U;
}

std::uint32_t max_passes(PasswordHashAlgorithm algorithm) {
  return algorithm == PasswordHashAlgorithm::argon2id ? crypto_pwhash_argon2id_OPSLIMIT_MODERATE
                                                      : crypto_pwhash_argon2i_OPSLIMIT_MODERATE;
}

PasswordHashReading read_password_hash(std::string_view stored) {
  PasswordHashReading r;
  PasswordHashHeader& h = r.header;
  auto refuse = [&](std::string why) {
    r.problem = std::move(why);
    return r;
  };
  if (stored.empty()) return refuse(u8(u8"il est vide"));
  // The library's hashes fit its fixed buffer, terminating zero included.
  if (stored.size() >= crypto_pwhash_STRBYTES)
    return refuse(u8(u8"il est trop long pour un hash (au plus ") + std::to_string(crypto_pwhash_STRBYTES - 1) +
                  u8(u8" caractères)"));

  Cursor c{stored};
  const std::string cut = u8(u8"le hash est tronqué");
  auto fail = [&](const char8_t* why) { return refuse(c.ran_out ? cut : u8(why)); };

  if (c.take(crypto_pwhash_argon2id_STRPREFIX))
    h.algorithm = PasswordHashAlgorithm::argon2id;
  else if (c.take(crypto_pwhash_argon2i_STRPREFIX))
    h.algorithm = PasswordHashAlgorithm::argon2i;
  else
    return fail(u8"ce n'est pas un hash Argon2id (il commence par $argon2id$)");

  if (!c.take("v=") || !c.take_number(h.version)) return fail(u8"sa version est illisible");
  if (h.version != 19) return refuse(u8(u8"sa version n'est pas prise en charge (v=19 attendu)"));
  if (!c.take("$m=") || !c.take_number(h.memory_kib) || !c.take(",t=") || !c.take_number(h.passes) ||
      !c.take(",p=") || !c.take_number(h.lanes))
    return fail(u8"ses paramètres m, t, p sont illisibles");
  if (!c.take("$") || !c.take_base64(h.salt_bytes)) return fail(u8"son sel est illisible");
  if (!c.take("$") || !c.take_base64(h.digest_bytes)) return fail(u8"son empreinte est illisible");
  if (!c.s.empty()) return refuse(u8(u8"il a des caractères en trop après l'empreinte"));

  // What Argon2 itself refuses.
  if (h.salt_bytes < 8) return refuse(u8(u8"son sel est trop court (au moins 8 octets)"));
  // Argon2 allows other digest lengths, but the library's hashes (the ones
  // --password-hash writes) always have this one: any other length is a cut
  // or damaged line.
  if (h.digest_bytes < kDigestBytes) return refuse(cut);
  if (h.digest_bytes > kDigestBytes) return refuse(u8(u8"son empreinte est trop longue"));
  if (h.passes < 1 || h.lanes < 1 || h.lanes > 0xFFFFFFU || h.memory_kib < 8 ||
      std::uint64_t(h.memory_kib) < 8ULL * h.lanes)
    return refuse(u8(u8"ses paramètres m, t, p sont hors des bornes d'Argon2"));

  // What the station refuses to spend on one check.
  if (h.memory_kib > max_memory_kib(h.algorithm) || h.passes > max_passes(h.algorithm))
    return refuse(u8(u8"il demande trop de calcul (m=") + std::to_string(h.memory_kib) + ",t=" +
                  std::to_string(h.passes) + u8(u8"; au plus m=") + std::to_string(max_memory_kib(h.algorithm)) +
                  ",t=" + std::to_string(max_passes(h.algorithm)) + ")");
  return r;
}

}  // namespace vorn

#include "app/password.h"

#include <sodium.h>

#include <stdexcept>

#include "platform/comport/station_settings.h"

namespace vorn {
namespace {

// The shipped password's hash (the password itself is in no file).
constexpr const char* kDefaultHash =
    "$argon2id$v=19$m=65536,t=2,p=1$nB/W8egM5LU4eWc7V08b8A$ijXJZOgj5FugQwjQGUnzKZ7+dpZtjL60gf6qHaPwUr8";

void init_sodium() {
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string hash_password(std::string_view password) {
  init_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password hash: out of memory");
  return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
  init_sodium();
  std::string h(stored_hash);
  if (h.empty() || h.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

std::string stored_password_hash() {
  // Top level of the settings file (its [General] section).
  auto value = comport::read_station_setting("", kPasswordSetting);
  return value && !value->empty() ? *value : std::string(kDefaultHash);
}

}  // namespace vorn

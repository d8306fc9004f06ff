/*
 * Hashes and checks passwords with libsodium, and reads the setting that holds the stored hash.
 * read_password_setting() sorts the lookup into five states and fills the hash for two of them,
 * shipped and configured; password_setting_message() words the other three. Hashing and checking
 * both start the library first and share one atomic count of computations.
 */
#include "app/password.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

#include "app/password_format.h"
#include "platform/comport/station_settings.h"

namespace vorn {
namespace {

// The shipped password's hash (the password itself is in no file).
constexpr const char* kDefaultHash =
    "$argon2id$v=19$m=65536,t=2,p=1$nB/W8egM5LU4eWc7V08b8A$ijXJZOgj5FugQwjQGUnzKZ7+dpZtjL60gf6qHaPwUr8";

// The static runs sodium_init() once, even with several threads arriving together, and keeps the
// result, so after a failure each later call throws too. A positive return means already started,
// hence the test for >= 0.
void init_sodium() {
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("libsodium cannot start");
}

std::atomic<std::uint64_t> g_computations{0};

// In C++20 a u8 literal is made of char8_t, which std::string does not accept; the cast keeps the
// UTF-8 bytes as they are.
std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

// Each call draws a new salt, so the same password gives a different string every time: compare
// through check_password(), not by equality.
std::string hash_password(std::string_view password) {
  init_sodium();
  char out[crypto_pwhash_STRBYTES];
  ++g_computations;
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password hash: out of memory");
  return out;
}

PasswordCheck check_password(std::string_view stored_hash, std::string_view password) {
  // Tested before the library is started: a malformed hash costs no computation and is not
  // counted.
  if (!read_password_hash(stored_hash).ok()) return PasswordCheck::unreadable;
  init_sodium();
  // The library takes the hash in a buffer of its fixed size, zero-terminated
  // (the reading has made sure that it fits).
  char h[crypto_pwhash_STRBYTES] = {};
  // copy() adds no terminator; stopping one short of the buffer leaves its last zero in place.
  stored_hash.copy(h, sizeof h - 1);
  ++g_computations;
  return crypto_pwhash_str_verify(h, password.data(), password.size()) == 0 ? PasswordCheck::accepted
                                                                            : PasswordCheck::refused;
}

std::uint64_t password_hash_computations() { return g_computations.load(); }

PasswordSetting read_password_setting() {
  PasswordSetting s;
  s.file = comport::station_settings_path();
  // Top level of the settings file (its [General] section).
  const comport::StationSettingLookup found = comport::look_up_station_setting("", kPasswordSetting);
  switch (found.status) {
    // Only a missing setting falls back to the shipped hash; one that is present but empty, or a
    // file that cannot be read, leaves the hash empty.
    case comport::StationSettingLookup::Status::absent:
      s.state = PasswordSetting::State::shipped;
      s.hash = kDefaultHash;
      break;
    case comport::StationSettingLookup::Status::unreadable_file:
      s.state = PasswordSetting::State::unreadable_file;
      break;
    case comport::StationSettingLookup::Status::present:
      // Tested before the format, so that an empty value gets its own message instead of a format
      // problem.
      if (found.value.empty()) {
        s.state = PasswordSetting::State::empty;
      } else if (PasswordHashReading r = read_password_hash(found.value); !r.ok()) {
        s.state = PasswordSetting::State::unreadable_hash;
        s.problem = std::move(r.problem);
      } else {
        s.state = PasswordSetting::State::configured;
        s.hash = found.value;
      }
      break;
  }
  return s;
}

// The result is empty for shipped and configured, the two states with nothing to report.
std::string password_setting_message(const PasswordSetting& s) {
  const std::string setting = u8(u8"Le réglage ") + kPasswordSetting + u8(u8" du fichier ") + s.file;
  const std::string locked = u8(u8" Les commandes restent verrouillées");
  const std::string remedy = u8(u8" ; la commande « vorn-station --password-hash » donne la ligne à y mettre.");
  switch (s.state) {
    case PasswordSetting::State::empty:
      return setting + u8(u8" est vide.") + locked + remedy;
    case PasswordSetting::State::unreadable_hash:
      return setting + u8(u8" est illisible : ") + s.problem + "." + locked + remedy;
    case PasswordSetting::State::unreadable_file:
      return setting + u8(u8" ne peut pas être lu (fichier illisible, ligne sans « = », ou réglage placé dans "
                          u8"un groupe au lieu d'en tête du fichier).") +
             locked + ".";
    // Named rather than left to a default, so a compiler that checks switches can point out a
    // state added later.
    case PasswordSetting::State::shipped:
    case PasswordSetting::State::configured:
      break;
  }
  return {};
}

}  // namespace vorn

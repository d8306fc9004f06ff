#pragma once
// The command password is kept as a salted Argon2id hash: neither the
// settings file nor memory holds it in clear longer than the check needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// The settings key of the command password's hash.
inline constexpr const char* kPasswordSetting = "mot_de_passe_commandes";

// Passwords are compared as the UTF-8 bytes of the text the operator types.

// A new salted hash of `password`, in the library's self-describing form.
std::string hash_password(std::string_view password);

enum class PasswordCheck {
  accepted,
  refused,     // a readable hash of another password
  unreadable,  // not a hash the station can check (nothing was computed)
};

// Checks `password` against `stored_hash` (constant-time comparison). A hash
// whose header does not read, or that asks for more than the station spends
// on one check, is `unreadable` before any hashing is done.
PasswordCheck check_password(std::string_view stored_hash, std::string_view password);
inline bool verify_password(std::string_view stored_hash, std::string_view password) {
  return check_password(stored_hash, password) == PasswordCheck::accepted;
}

// How many Argon2id computations (hashes and checks) this process has run.
// A refused setting or an oversized header must cost none: the count shows it
// whatever the machine's speed.
std::uint64_t password_hash_computations();

// The command password's setting as the station finds it.
struct PasswordSetting {
  enum class State {
    shipped,          // the settings file has no such key: the shipped hash
    configured,       // the file's hash
    empty,            // the key is there with no value
    unreadable_hash,  // the key's value is not a hash that can be checked
    unreadable_file,  // the settings file exists but cannot be read
  };
  State state = State::shipped;
  std::string hash;     // shipped and configured only
  std::string problem;  // unreadable_hash: why, in UTF-8 (never the hash itself)
  std::string file;     // the settings file in use
  // Whether the gate can open at all.
  bool usable() const { return state == State::shipped || state == State::configured; }
};

// Reads the setting afresh (a corrected file takes effect at the next check).
PasswordSetting read_password_setting();

// For the operator when the gate cannot open: names the setting and the file,
// says why, never quotes the hash. UTF-8.
std::string password_setting_message(const PasswordSetting& setting);

}  // namespace vorn

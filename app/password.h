#pragma once
// The command password is kept as a salted Argon2id hash: neither the
// settings file nor memory holds it in clear longer than the check needs.
#include <string>
#include <string_view>

namespace vorn {

// The settings key of the command password's hash.
inline constexpr const char* kPasswordSetting = "mot_de_passe_commandes";

// Passwords are compared as the UTF-8 bytes of the text the operator types.

// A new salted hash of `password`, in the library's self-describing form.
std::string hash_password(std::string_view password);

// True when `password` matches `stored_hash` (constant-time comparison).
bool verify_password(std::string_view stored_hash, std::string_view password);

// The hash in use: the settings file's value, or the shipped default.
std::string stored_password_hash();

}  // namespace vorn

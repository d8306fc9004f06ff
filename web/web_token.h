#pragma once
// The view's token: made by the station from the system's random source
// (160 bits, as 40 hex digits), compared in constant time, and kept in a
// file of its own beside the settings file, readable by its owner only
// (mode 0600). It is never written to a log or to standard error. Plain C++
// on libsodium.
#include <string>
#include <string_view>

namespace vorn::web {

inline constexpr std::size_t kTokenBytes = 20;

std::string make_token();

// Whether `given` is the token, in a time that does not depend on where they
// differ (the length of a token is no secret).
bool token_matches(std::string_view given, std::string_view token);

// The token kept in `path`: read when the file is there (its mode set back to
// 0600 if it was wider), else made and written create-only with mode 0600.
// False with `error` when the file cannot be read or made, or holds no token.
bool kept_token(const std::string& path, std::string& token, std::string& error);

}  // namespace vorn::web

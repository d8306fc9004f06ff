#pragma once
// The run time's error kinds. A handler that meets one ends, and the window's
// default error handler shows its message in a message box.
#include <stdexcept>
#include <string>

namespace vcl {

// Input/output error of a file operation (open, read, write, close).
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message, int code = 0)
      : std::runtime_error(message), error_code(code) {}
  int error_code;  // the system's error number where there is one, else 0
};

// A text that should hold a number does not.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of an integer read that meets a non-number in a text file.
// Latin-1, like every station text ("Saisie numérique incorrecte").
inline constexpr const char* kInvalidNumericInput = "Saisie num\xE9rique incorrecte";

}  // namespace vcl

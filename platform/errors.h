// The errors that platform operations raise. The game catches none of them:
// they travel to the application's default error display.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A failed file operation of the runtime library, with its I/O error code.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code);
  int ErrorCode;
};

// The message an EInOutError of this code carries.
std::string InOutErrorMessage(int code);

// A picture file that cannot be opened.
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& fileName);
};

// A file that is not a readable Windows bitmap.
class EInvalidGraphic : public Exception {
 public:
  EInvalidGraphic();
};

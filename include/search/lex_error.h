// LexError: a kanji lookup by a character that is not a kanji, or by a
// literal or code point that more than one kanji row holds.
#pragma once

#include <exception>
#include <string>

#include "velra_export.h"

class VELRA_API LexError : public std::exception {
 public:
  explicit LexError(const std::string& message) : message(message) {}
  ~LexError() override;

  const char* what() const noexcept override;

 private:
  std::string message;
};

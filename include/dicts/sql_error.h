// SQLerror: the exception with which a KanjiVG compiler's store of one
// kanji's graphics leaves its compile (a kanji without its SVG file).
#pragma once

#include <exception>
#include <string>

class SQLerror : public std::exception {
 public:
  explicit SQLerror(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

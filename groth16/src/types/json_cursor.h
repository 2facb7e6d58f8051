// A small streaming JSON reader for typed records: it walks the text once, and every error
// names what was found, what was expected, and where ("at line L column C").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.h"

namespace ornix::groth16 {

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  void skip_whitespace();
  // The next non-blank character, or '\0' at the end.
  char peek();
  bool at_end();
  // Takes `c` after any whitespace when it is next.
  bool consume(char c);

  // A JSON string (the opening quote next).
  Result<std::string> read_string();
  // Reads and drops one value of any kind, checking its syntax.
  Status skip_value();
  // "invalid type: <what is next>, expected <expected>"; reads a scalar to name it.
  Error invalid_type(std::string_view expected);

  // Adds the position of the last character read.
  Error error(std::string message) const;
  Error eof_error(std::string_view while_parsing) const;

 private:
  Result<std::string> read_number_text();
  Status expect_word(std::string_view word);
  char take() { return text_[pos_++]; }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace ornix::groth16

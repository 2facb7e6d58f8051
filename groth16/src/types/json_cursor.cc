/*
 * Implements the cursor's reading primitives over one string view with a single advancing
 * position: whitespace skipping, single-character tests, strings with escape decoding, literal
 * words, number syntax, skipping whole values, and errors that locate the position. Callers peek
 * to choose a branch, then consume or read. Only strings are converted; numbers are checked and
 * kept as text.
 */
#include "groth16/src/types/json_cursor.h"

#include <vector>

#include "common/hex_digit.h"

namespace ornix::groth16 {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Encodes a code point as one to four UTF-8 bytes; code point 0xE9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

}  // namespace

Error JsonCursor::error(std::string message) const {
  // Lines count from 1, and the column is the number of characters read on the current line: after
  // reading "ab" it is column 2.
  size_t line = 1, column = 0;
  for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return Error(message + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

Error JsonCursor::eof_error(std::string_view while_parsing) const {
  return error("EOF while parsing " + std::string(while_parsing));
}

void JsonCursor::skip_whitespace() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

char JsonCursor::peek() {
  skip_whitespace();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool JsonCursor::at_end() {
  skip_whitespace();
  return pos_ >= text_.size();
}

bool JsonCursor::consume(char c) {
  // The end test after peek stops consume('\0') from advancing past the end, since peek returns
  // '\0' there.
  if (peek() != c || at_end()) return false;
  ++pos_;
  return true;
}

Result<std::string> JsonCursor::read_string() {
  skip_whitespace();
  if (pos_ >= text_.size()) return eof_error("a value");
  if (text_[pos_] != '"') return error("expected a string");
  ++pos_;
  std::string out;
  while (true) {
    if (pos_ >= text_.size()) return eof_error("a string");
    const char c = take();
    if (c == '"') return out;
    // Raw bytes below 0x20 are refused because JSON requires them escaped; bytes 0x80 and up pass
    // through unchanged.
    if (static_cast<unsigned char>(c) < 0x20) return error("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (pos_ >= text_.size()) return eof_error("a string");
    const char e = take();
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        auto hex4 = [&]() -> int64_t {
          // hex4 needs four characters left and returns -1 for a shortfall or a non-hex digit, so
          // any value it returns lies between 0 and 0xFFFF.
          if (text_.size() - pos_ < 4) return -1;
          uint32_t v = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = hex_digit_value(take());
            if (h < 0) return -1;
            v = v << 4 | uint32_t(h);
          }
          return v;
        };
        int64_t cp = hex4();
        if (cp < 0) return error("invalid escape");
        if (cp >= 0xd800 && cp < 0xdc00) {
          if (text_.substr(pos_, 2) != "\\u") return error("unexpected end of hex escape");
          pos_ += 2;
          const int64_t lo = hex4();
          if (lo < 0xdc00 || lo >= 0xe000) return error("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
        } else if (cp >= 0xdc00 && cp < 0xe000) {
          return error("lone leading surrogate in hex escape");
        }
        append_utf8(out, static_cast<uint32_t>(cp));
        break;
      }
      default: return error("invalid escape");
    }
  }
}

Status JsonCursor::expect_word(std::string_view word) {
  for (char c : word) {
    if (pos_ >= text_.size()) return eof_error("a value");
    if (take() != c) return error("expected ident");
  }
  return {};
}

// Checks number syntax only: an optional minus, a single 0 or a run of digits, then an optional
// fraction and an optional exponent, each needing at least one digit.
Result<std::string> JsonCursor::read_number_text() {
  const size_t start = pos_;
  if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
  auto digits = [&] {
    const size_t s = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ - s;
  };
  if (pos_ >= text_.size()) return eof_error("a value");
  // A leading 0 ends the integer part, so for "012" only "0" is returned and "12" is left to the
  // caller.
  if (text_[pos_] == '0') {
    ++pos_;
  } else if (digits() == 0) {
    return error("invalid number");
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (digits() == 0) return error("invalid number");
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (digits() == 0) return error("invalid number");
  }
  return std::string(text_.substr(start, pos_ - start));
}

Status JsonCursor::skip_value() {
  // Iterative over nesting, so that deep input cannot exhaust the stack.
  std::vector<char> open;
  while (true) {
    const char c = peek();
    if (at_end()) return eof_error("a value");
    if (c == '[' || c == '{') {
      ++pos_;
      open.push_back(c);
      // An empty container closes at once and counts as a complete value, so control falls through
      // to the closing logic below.
      if (c == '[' && consume(']')) open.pop_back();
      else if (c == '{' && consume('}')) open.pop_back();
      else if (c == '{') {
        // In a nonempty object, the first key and its colon are read here, and the loop continues
        // to read that member's value.
        ORNIX_TRY(read_string());
        if (!consume(':')) return at_end() ? eof_error("an object") : error("expected `:`");
        continue;
      } else {
        continue;
      }
    } else if (c == '"') {
      ORNIX_TRY(read_string());
    } else if (c == 't') {
      ORNIX_TRY(expect_word("true"));
    } else if (c == 'f') {
      ORNIX_TRY(expect_word("false"));
    } else if (c == 'n') {
      ORNIX_TRY(expect_word("null"));
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      ORNIX_TRY(read_number_text());
    } else {
      return error("expected value");
    }
    // After a complete value: close containers or move to the next element.
    while (!open.empty()) {
      const char closer = open.back() == '[' ? ']' : '}';
      if (consume(closer)) {
        open.pop_back();
        continue;
      }
      if (!consume(',')) {
        if (at_end()) return eof_error(open.back() == '[' ? "a list" : "an object");
        return error(open.back() == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
      }
      // After a comma inside an object, the next key and its colon must come before the next
      // value.
      if (open.back() == '{') {
        ORNIX_TRY(read_string());
        if (!consume(':')) return at_end() ? eof_error("an object") : error("expected `:`");
      }
      break;
    }
    // Only the end of the outermost value ends the walk; any text after it is left for the caller.
    if (open.empty()) return {};
  }
}

Error JsonCursor::invalid_type(std::string_view expected) {
  // Naming a scalar reads it, so the cursor ends past it and the error points after it; a
  // container is named from its opening character alone.
  const char c = peek();
  std::string found;
  if (at_end()) return eof_error("a value");
  if (c == '[') {
    found = "sequence";
  } else if (c == '{') {
    found = "map";
  } else if (c == '"') {
    auto s = read_string();
    if (!s.ok()) return s.error();
    found = "string \"" + s.value() + "\"";
  } else if (c == 't' || c == 'f' || c == 'n') {
    const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
    if (auto w = expect_word(word); !w.ok()) return w.error();
    found = c == 'n' ? "null" : "boolean `" + std::string(word) + "`";
  } else if (c == '-' || (c >= '0' && c <= '9')) {
    auto n = read_number_text();
    if (!n.ok()) return n.error();
    // A number without '.', 'e' or 'E' is named an integer: "-3" gives integer `-3`, and "1e2"
    // gives floating point `1e2`.
    const bool integer = n.value().find_first_of(".eE") == std::string::npos;
    found = (integer ? "integer `" : "floating point `") + n.value() + "`";
  } else {
    return error("expected value");
  }
  return error("invalid type: " + found + ", expected " + std::string(expected));
}

}  // namespace ornix::groth16

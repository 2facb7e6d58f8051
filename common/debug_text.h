// Texts as error messages show them: the debug form, and texts from a peer made safe to print.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ornix {

// The text in double quotes, with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text);

// A text that another process or a remote service sent, made safe to print on a terminal:
// ill-formed UTF-8 replaced by U+FFFD, every control character (U+0000 to U+001F, U+007F and
// U+0080 to U+009F) written as an escape (\n, \r, \t, \0 or \u{1b}), and what lies beyond
// `max_bytes` bytes of the result cut off with a note of the number of bytes left out.
std::string printable_text(std::string_view text, size_t max_bytes);

// The same in the debug form: in double quotes, with quotes and backslashes escaped too; the
// note of what was cut follows the closing quote.
std::string printable_quoted(std::string_view text, size_t max_bytes);

// printable_text with each occurrence of `secret` (when not empty) in `text` shown as `mask`,
// once: the mask is never searched again, so a secret that occurs inside the mask text is not
// masked twice. A secret with a backslash is also masked where escapes spell it out.
std::string printable_text_masking(std::string_view text, std::string_view secret, std::string_view mask,
                                   size_t max_bytes);

// How much of a peer's text an error message keeps.
inline constexpr size_t kMaxPeerTextBytes = 512;

}  // namespace ornix

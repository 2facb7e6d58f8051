#include "common/debug_text.h"

#include <cstdio>

#include "common/utf8.h"

namespace ornix {

namespace {

// The escape of a control character (below 0x20, 0x7F, or U+0080 to U+009F).
std::string control_escape(uint32_t c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      return buf;
    }
  }
}

// The length of the UTF-8 sequence that starts with `lead` (the text is well formed).
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The safe form of a peer's text, in double quotes with quotes and backslashes escaped when
// `quoted`: the escaped characters fill at most `max_bytes`, and a note tells what was cut.
std::string escaped_peer_text(std::string_view text, size_t max_bytes, bool quoted) {
  const std::string whole = utf8_lossy(text);
  std::string out = quoted ? "\"" : "";
  const size_t limit = out.size() + max_bytes;
  size_t i = 0;
  while (i < whole.size()) {
    const auto lead = static_cast<unsigned char>(whole[i]);
    const size_t n = sequence_length(lead);
    std::string piece;
    if (lead < 0x20 || lead == 0x7F)
      piece = control_escape(lead);
    else if (lead == 0xC2 && static_cast<unsigned char>(whole[i + 1]) < 0xA0)  // U+0080 to U+009F
      piece = control_escape(static_cast<unsigned char>(whole[i + 1]));
    else if (quoted && (lead == '"' || lead == '\\'))
      piece = {'\\', static_cast<char>(lead)};
    else
      piece = whole.substr(i, n);
    if (out.size() + piece.size() > limit) break;
    out += piece;
    i += n;
  }
  if (quoted) out += '"';
  if (i < whole.size()) out += " [" + std::to_string(whole.size() - i) + " more bytes cut]";
  return out;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20 || c == 0x7F)
      out += control_escape(c);
    else
      out.push_back(static_cast<char>(c));
  }
  out += '"';
  return out;
}

std::string printable_text(std::string_view text, size_t max_bytes) {
  return escaped_peer_text(text, max_bytes, false);
}

std::string printable_quoted(std::string_view text, size_t max_bytes) {
  return escaped_peer_text(text, max_bytes, true);
}

}  // namespace ornix

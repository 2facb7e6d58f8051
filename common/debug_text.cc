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

// Every occurrence of `secret` in `text` (when not empty) replaced by `mask`.
std::string replaced(std::string_view text, std::string_view secret, std::string_view mask) {
  if (secret.empty()) return std::string(text);
  std::string out;
  for (size_t at = 0;;) {
    const size_t found = text.find(secret, at);
    if (found == std::string_view::npos) return out.append(text.substr(at));
    out.append(text.substr(at, found - at)).append(mask);
    at = found + secret.size();
  }
}

// The safe form of a peer's text, in double quotes with quotes and backslashes escaped when
// `quoted`: the escaped characters fill at most `max_bytes`, and a note tells what was cut.
// Each occurrence of `secret` (when not empty) is shown as `mask`, once: the mask is written
// as it is and never searched again. Only a secret with a backslash can be spelled out by
// the escapes of other characters (a key a\nb, with a backslash, by "a", a line feed and
// "b"); for such a secret the escaped text between masks is searched once more.
std::string escaped_peer_text(std::string_view text, size_t max_bytes, bool quoted, std::string_view secret = {},
                              std::string_view mask = {}) {
  const std::string whole = utf8_lossy(text);
  const std::string_view spelled = secret.find('\\') == std::string_view::npos ? std::string_view() : secret;
  std::string out = quoted ? "\"" : "";
  const size_t limit = out.size() + max_bytes;
  size_t used = out.size();
  std::string run;  // escaped text since the last mask
  size_t i = 0;
  while (i < whole.size()) {
    if (!secret.empty() && whole.compare(i, secret.size(), secret) == 0) {
      if (used + mask.size() > limit) break;
      out += replaced(run, spelled, mask);
      run.clear();
      out += mask;
      used += mask.size();
      i += secret.size();
      continue;
    }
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
    if (used + piece.size() > limit) break;
    run += piece;
    used += piece.size();
    i += n;
  }
  out += replaced(run, spelled, mask);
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

std::string printable_text_masking(std::string_view text, std::string_view secret, std::string_view mask,
                                   size_t max_bytes) {
  return escaped_peer_text(text, max_bytes, false, secret, mask);
}

}  // namespace ornix

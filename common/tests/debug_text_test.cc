// The debug form of texts and the printable form of texts from a peer.
#include "common/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ornix {
namespace {

// A peer's text, the bound, and the form expected.
struct PeerTextCase {
  // Shown by SCOPED_TRACE, so a failing expectation names its case.
  const char* name;
  std::string text;
  // The most bytes of printable output kept before the note; an escape that would pass it is
  // dropped whole, so "abc\x1b" with 5 keeps only abc, since its 3 bytes and the 6-byte escape
  // make 9.
  size_t max;
  std::string want;
};

TEST(DebugText, QuotedFormEscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quoted("a\"b\\c\n\r\t"), "\"a\\\"b\\\\c\\n\\r\\t\"");
  EXPECT_EQ(debug_quoted(std::string("\0\x1b\x7f", 3)), "\"\\0\\u{1b}\\u{7f}\"");
  EXPECT_EQ(debug_quoted("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
}

TEST(DebugText, PrintableTextLeavesNoControlCharacter) {
  // The cut note counts input bytes not shown: of two 3-byte euro signs within 4, one is kept and
  // 3 bytes are reported, so a character is never split; each ill-formed byte becomes U+FFFD.
  const PeerTextCase cases[] = {
      {"plain", "quota exceeded", 100, "quota exceeded"},
      {"terminal controls", "\x1b[2J\x07title\x1b]0;x\x07", 100, "\\u{1b}[2J\\u{7}title\\u{1b}]0;x\\u{7}"},
      {"line breaks stay on one line", "a\nb\r\n", 100, "a\\nb\\r\\n"},
      {"nul and delete", std::string("\0\x7f", 2), 100, "\\0\\u{7f}"},
      {"C1 control (CSI)", "x\xc2\x9b" "31m", 100, "x\\u{9b}31m"},
      {"printable non-ASCII kept", "\xc2\xa0\xc3\xa9\xe2\x82\xac", 100, "\xc2\xa0\xc3\xa9\xe2\x82\xac"},
      {"ill-formed UTF-8", "a\xff\xc3" "b", 100, "a\xef\xbf\xbd\xef\xbf\xbd" "b"},
      {"cut with a note", std::string(10, 'e'), 4, "eeee [6 more bytes cut]"},
      {"cut before an escape that does not fit", "abc\x1b", 5, "abc [1 more bytes cut]"},
      {"cut between characters", "\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac [3 more bytes cut]"},
      {"empty", "", 10, ""},
  };
  for (const PeerTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable_text(c.text, c.max), c.want);
  }
}

// The bound covers only the text inside the quotes and the note follows the closing quote; an
// escaped quote counts as its two bytes, so "abc\"" with 4 stops after abc.
TEST(DebugText, PrintableQuotedIsTheDebugFormMadeSafeAndCut) {
  const PeerTextCase cases[] = {
      {"quotes and backslashes", "a\"b\\c", 100, "\"a\\\"b\\\\c\""},
      {"C0 and C1 controls", "\x1b[2J\x07x\xc2\x9b" "31m", 100, "\"\\u{1b}[2J\\u{7}x\\u{9b}31m\""},
      {"ill-formed UTF-8", "a\xff", 100, "\"a\xef\xbf\xbd\""},
      {"cut inside the quotes, note after them", std::string(10, 'e'), 4, "\"eeee\" [6 more bytes cut]"},
      {"cut before an escaped quote that does not fit", "abc\"", 4, "\"abc\" [1 more bytes cut]"},
      {"empty", "", 10, "\"\""},
  };
  for (const PeerTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable_quoted(c.text, c.max), c.want);
  }
}

// Each occurrence of the secret shows as the mask once; the mask itself is never searched,
// whatever letters the secret shares with it.
TEST(DebugText, PrintableTextMaskingShowsEachOccurrenceOnce) {
  struct Case {
    std::string name;
    std::string secret;
    std::string text;
    size_t max;
    std::string want;
  };
  const std::string mask = "[api key]";
  // In the cut-after-the-mask case, the 9-byte mask and three x fill the bound of 12; 4 of the 601
  // input bytes are used, leaving 597 for the note.
  const Case cases[] = {
      {"one-letter secret", "a", "abc", 100, "[api key]bc"},
      {"one-letter secret, many times", "a", "banana", 100, "b[api key]n[api key]n[api key]"},
      {"secret inside the mask text", "pi k", "api key", 100, "a[api key]ey"},
      {"secret equal to the mask", "[api key]", "x[api key]y", 100, "x[api key]y"},
      {"secret next to escapes", "b", "\x1b" "b\n", 100, "\\u{1b}[api key]\\n"},
      {"escapes keep their letters", "1", "\x01\x1b", 100, "\\u{1}\\u{1b}"},
      {"secret with a backslash spelled out by an escape", "a\\nb", "a\nb", 100, "[api key]"},
      {"secret with a backslash as sent", "a\\nb", "xa\\nby", 100, "x[api key]y"},
      {"no secret", "", "a\x07", 100, "a\\u{7}"},
      {"cut after the mask", "k", "k" + std::string(600, 'x'), 12, "[api key]xxx [597 more bytes cut]"},
      {"cut before a mask that does not fit", "k", "abk", 5, "ab [1 more bytes cut]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printable_text_masking(c.text, c.secret, mask, c.max), c.want);
  }
}

}  // namespace
}  // namespace ornix

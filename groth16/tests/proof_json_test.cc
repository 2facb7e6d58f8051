// Reading "proof.json" and converting it into a seal.
#include <gtest/gtest.h>

#include "groth16/src/types/proof_json.h"
#include "groth16/src/types/seal.h"
#include "groth16/src/verifier/groth16_verifier.h"
#include "groth16/tests/fixture_files.h"

namespace ornix::groth16 {
namespace {

// pi_a has three entries and pi_b has three rows. Reading keeps the extras, and conversion ignores
// them.
const std::string kA = R"("pi_a": ["1", "2", "1"])";
const std::string kB = R"("pi_b": [["3", "4"], ["5", "6"], ["1", "0"]])";
const std::string kC = R"("pi_c": ["7", "8"])";

// Puts ", " before every member after the first. For example, object({kC, kA}) gives {"pi_c": ...,
// "pi_a": ...}.
std::string object(std::initializer_list<std::string> members) {
  std::string out = "{";
  for (const auto& m : members) out += (out.size() > 1 ? ", " : "") + m;
  return out + "}";
}

TEST(ProofJson, ReadingTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // "ok" or the full error text
  };
  // Columns count from 1 and name the last character read. In "number coordinate", { is column 1
  // and the offending 1 is column 11, while empty text reports column 0. The array form is
  // positional (pi_a, pi_b, pi_c, protocol, curve) and needs exactly five values.
  const Case cases[] = {
      {"all five keys", object({kA, kB, kC, R"("protocol": "groth16")", R"("curve": "bn128")"}), "ok"},
      {"keys in another order, no optional ones", object({kC, kA, kB}), "ok"},
      {"nulls and an unknown key of any value", object({kA, R"("protocol": null)", R"("x": {"y": [1, {"z": null}]})", kB, R"("curve": null)", kC}), "ok"},
      {"surrounding whitespace", "\n  " + object({kA, kB, kC}) + " \t\n", "ok"},
      {"array form", R"([["1", "2"], [["3", "4"], ["5", "6"]], ["7", "8"], "groth16", null])", "ok"},
      {"array form with three values", R"([["1", "2"], [["3", "4"], ["5", "6"]], ["7", "8"]])",
       "invalid length 3, expected struct ProofJson with 5 elements at line 1 column 50"},
      {"empty array", "[]", "invalid length 0, expected struct ProofJson with 5 elements at line 1 column 2"},
      {"array form with six values", R"([["1", "2"], [["3", "4"], ["5", "6"]], ["7", "8"], null, null, 1])",
       "trailing characters at line 1 column 62"},
      {"trailing characters", object({kA, kB, kC}) + " x", "trailing characters at line 1 column 93"},
      {"duplicate key", object({kA, kA, kB, kC}), "duplicate field `pi_a` at line 1 column 33"},
      {"missing pi_b", object({kC, kA}), "missing field `pi_b` at line 1 column 45"},
      {"missing all three", "{}", "missing field `pi_a` at line 1 column 2"},
      {"number coordinate", object({R"("pi_a": [1, "2"])", kB, kC}), "invalid type: integer `1`, expected a string at line 1 column 11"},
      {"protocol a number", object({kA, kB, kC, R"("protocol": 5)"}), "invalid type: integer `5`, expected a string at line 1 column 105"},
      {"pi_a a string", object({R"("pi_a": "1")", kB, kC}), "invalid type: string \"1\", expected a sequence at line 1 column 12"},
      {"a string", R"("proof")", "invalid type: string \"proof\", expected struct ProofJson at line 1 column 7"},
      {"a number", "12", "invalid type: integer `12`, expected struct ProofJson at line 1 column 2"},
      {"null", "null", "invalid type: null, expected struct ProofJson at line 1 column 4"},
      {"true", "true", "invalid type: boolean `true`, expected struct ProofJson at line 1 column 4"},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"cut short", "{\"pi_a\": [\"1\"", "EOF while parsing a list at line 1 column 13"},
      {"line and column on a later line", "{\n  \"pi_a\": [1]\n}", "invalid type: integer `1`, expected a string at line 2 column 12"},
  };
  for (const Case& c : cases) {
    const auto got = ProofJson::from_json_text(c.text);
    EXPECT_EQ(got.ok() ? "ok" : got.error().message(), c.expected) << c.name << ": " << c.text;
  }
  const auto full = ProofJson::from_json_text(object({kA, kB, kC, R"("protocol": "groth16")"}));
  ASSERT_TRUE(full.ok());
  // The third pi_b row survives reading, and the absent curve stays an empty optional.
  EXPECT_EQ(full.value().pi_b.size(), 3u);
  EXPECT_EQ(full.value().protocol, "groth16");
  EXPECT_FALSE(full.value().curve.has_value());
}

// A 32-byte big-endian value with v in its last byte.
Bytes value(uint8_t v) {
  Bytes b(32, 0);
  b[31] = v;
  return b;
}

TEST(ProofJson, ConversionTable) {
  struct Case {
    const char* name;
    ProofJson proof;
    std::string expected;
  };
  const std::vector<std::string> pair = {"1", "2"};
  const std::vector<std::vector<std::string>> rows = {{"3", "4"}, {"5", "6"}};
  // Checks follow field order: pi_a's length and its first value come before pi_b is looked at,
  // and pi_b's rows come before pi_c. Entries beyond two in pi_a and rows beyond two in pi_b are
  // ignored.
  const Case cases[] = {
      {"further entries and rows ignored", {{"1", "2", "1"}, {{"3", "4"}, {"5", "6"}, {"1", "0"}}, {"7", "8"}, {}, {}}, "ok"},
      {"pi_a of one entry, before pi_b is looked at", {{"1"}, {}, pair, {}, {}}, "Malformed G1 element field"},
      {"unparsable pi_a[0] before a short pi_b", {{"x", "2"}, {}, pair, {}, {}}, "conversion from u256 failed"},
      {"pi_b of one row", {pair, {{"3", "4"}}, pair, {}, {}}, "Malformed G2 element field"},
      {"pi_b row 1 of one entry", {pair, {{"3", "4"}, {"5"}}, pair, {}, {}}, "Malformed G2 element field"},
      {"pi_c of one entry, after a and b", {pair, rows, {"7"}, {}, {}}, "Malformed G1 element field"},
      {"unparsable pi_b[0][1] first", {pair, {{"3", "y"}, {"5", "z"}}, pair, {}, {}}, "conversion from u256 failed"},
  };
  for (const Case& c : cases) {
    const auto got = Seal::from_proof_json(c.proof);
    EXPECT_EQ(got.ok() ? "ok" : got.error().message(), c.expected) << c.name;
  }
  const Seal seal = Seal::from_proof_json(cases[0].proof).value();
  // Each pi_b row is stored with its two entries swapped, so {3, 4} becomes {4, 3}, while pi_a and
  // pi_c keep their order.
  EXPECT_EQ(seal, (Seal{{value(1), value(2)}, {{value(4), value(3)}, {value(6), value(5)}}, {value(7), value(8)}}));
  Bytes form;
  // The byte form is the eight values back to back, a then b then c: 8 * 32 = 256 bytes.
  for (uint8_t v : {1, 2, 4, 3, 6, 5, 7, 8}) {
    const Bytes b = value(v);
    form.insert(form.end(), b.begin(), b.end());
  }
  EXPECT_EQ(seal.to_vec(), form);
  EXPECT_EQ(Seal::from_bytes(form).value(), seal);
  // to_vec adds no padding, so with one byte dropped from c's second value the form is 255 bytes.
  Seal short_values = seal;
  short_values.c[1].pop_back();
  EXPECT_EQ(short_values.to_vec().size(), 255u);
}

// Undoing the row swap before conversion must make creation or verification fail, which shows the
// reordering is required.
TEST(ProofJson, SealWithoutTheSwapFailsVerification) {
  auto proof = ProofJson::from_json_text(testing::read_fixture("digest-proof.json")).value();
  // Exchanges each row's entries so that conversion's own swap puts them back in JSON order.
  for (auto& row : proof.pi_b) std::swap(row[0], row[1]);
  const Bytes unswapped = Seal::from_proof_json(proof).value().to_vec();
  const auto d = testing::digest_inputs();
  auto v = Groth16Verifier::create(unswapped, d.control_root, d.claim, d.control_id, testing::fixture_key());
  EXPECT_FALSE(v.ok() && v.value().verify().ok());
}

}  // namespace
}  // namespace ornix::groth16

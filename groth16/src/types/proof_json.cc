/*
 * Parses the prover's proof JSON into a ProofJson and turns a ProofJson into a Seal of 32-byte
 * big-endian coordinates. from_json_text looks at the first character and hands the cursor to
 * read_object or read_array. Both fill fields through read_field, whose index is the name's
 * position in kFields, and the caller then refuses any text after the value. Seal::from_proof_json
 * converts the first two texts of pi_a, of each of the first two pi_b rows and of pi_c, swapping
 * each pi_b row so that c1 comes first.
 */
#include "groth16/src/types/proof_json.h"

#include <array>

#include "groth16/src/types/json_cursor.h"
#include "groth16/src/types/seal.h"
#include "groth16/src/types/u256_text.h"

namespace ornix::groth16 {
namespace {

// A name's index is the field number read_field switches on and its position in the array form;
// the first three are the required ones, so reordering changes both.
constexpr std::array<std::string_view, 5> kFields = {"pi_a", "pi_b", "pi_c", "protocol", "curve"};

// Reads "[" items "]" with `item` for each entry.
template <typename F>
Status read_list(JsonCursor& in, F&& item) {
  // Only an opening bracket starts a list; for "[]" the item callback never runs, so the target
  // stays empty.
  if (in.peek() != '[') return in.invalid_type("a sequence");
  in.consume('[');
  if (in.consume(']')) return {};
  while (true) {
    ORNIX_TRY(item());
    if (in.consume(']')) return {};
    // At end of input the error is an EOF error naming a list; otherwise it is a syntax error at
    // the current position.
    if (!in.consume(',')) return in.at_end() ? in.eof_error("a list") : in.error("expected `,` or `]`");
  }
}

Result<std::string> read_text(JsonCursor& in) {
  if (in.peek() != '"') return in.invalid_type("a string");
  return in.read_string();
}

Status read_texts(JsonCursor& in, std::vector<std::string>& out) {
  return read_list(in, [&]() -> Status {
    ORNIX_ASSIGN_OR_RETURN(std::string s, read_text(in));
    out.push_back(std::move(s));
    return {};
  });
}

Status read_optional_text(JsonCursor& in, std::optional<std::string>& out) {
  if (in.peek() == 'n') {
    // null leaves the field absent; anything else starting with n is a syntax error.
    auto e = in.invalid_type("a string");
    if (e.message().starts_with("invalid type: null")) return {};
    return e;
  }
  ORNIX_ASSIGN_OR_RETURN(out, read_text(in));
  return {};
}

Status read_field(JsonCursor& in, ProofJson& p, size_t field) {
  switch (field) {
    case 0: return read_texts(in, p.pi_a);
    case 1:
      return read_list(in, [&]() -> Status {
        // Each row gets its own inner vector before its texts are read, so pi_b keeps the JSON's
        // shape: [["1","2"],["3","4"]] becomes two rows of two texts.
        p.pi_b.emplace_back();
        return read_texts(in, p.pi_b.back());
      });
    case 2: return read_texts(in, p.pi_c);
    case 3: return read_optional_text(in, p.protocol);
    default: return read_optional_text(in, p.curve);
  }
}

Result<ProofJson> read_object(JsonCursor& in) {
  ProofJson p;
  std::array<bool, 5> seen{};
  // The caller has already seen the opening brace.
  in.consume('{');
  if (!in.consume('}')) {
    while (true) {
      if (in.at_end()) return in.eof_error("an object");
      if (in.peek() != '"') return in.error("key must be a string");
      ORNIX_ASSIGN_OR_RETURN(const std::string key, in.read_string());
      if (!in.consume(':')) return in.at_end() ? in.eof_error("an object") : in.error("expected `:`");
      // Starts at the not-found value; unknown keys are skipped with no duplicate check, while a
      // repeated known key is an error.
      size_t field = kFields.size();
      for (size_t i = 0; i < kFields.size(); ++i)
        if (key == kFields[i]) field = i;
      if (field == kFields.size()) {
        ORNIX_TRY(in.skip_value());
      } else {
        if (seen[field]) return in.error("duplicate field `" + key + "`");
        seen[field] = true;
        ORNIX_TRY(read_field(in, p, field));
      }
      if (in.consume('}')) break;
      if (!in.consume(',')) return in.at_end() ? in.eof_error("an object") : in.error("expected `,` or `}`");
    }
  }
  // Only pi_a, pi_b and pi_c are required; protocol and curve stay nullopt when absent.
  for (size_t i = 0; i < 3; ++i)
    if (!seen[i]) return in.error("missing field `" + std::string(kFields[i]) + "`");
  return p;
}

Result<ProofJson> read_array(JsonCursor& in) {
  ProofJson p;
  in.consume('[');
  for (size_t i = 0; i < kFields.size(); ++i) {
    // A closing bracket before the fifth value reports how many were read, so three values give
    // "invalid length 3".
    if (in.consume(']'))
      return in.error("invalid length " + std::to_string(i) + ", expected struct ProofJson with 5 elements");
    if (i > 0 && !in.consume(',')) return in.at_end() ? in.eof_error("a list") : in.error("expected `,` or `]`");
    ORNIX_TRY(read_field(in, p, i));
  }
  if (in.consume(']')) return p;
  if (in.at_end()) return in.eof_error("a list");
  in.consume(in.peek());  // the position of the first trailing character
  return in.error("trailing characters");
}

// The first two entries of a list, converted; `malformed` when it has fewer.
Result<std::vector<Bytes>> convert_pair(const std::vector<std::string>& texts, bool swap, const char* malformed) {
  // Only the first two entries are used. Their range against q is not checked here but when the
  // point is decoded.
  if (texts.size() < 2) return Error(malformed);
  // With swap, a JSON row ["5","7"] (c0, c1) becomes the bytes of 7, then the bytes of 5.
  ORNIX_ASSIGN_OR_RETURN(Bytes first, u256_from_text(texts[swap ? 1 : 0]));
  ORNIX_ASSIGN_OR_RETURN(Bytes second, u256_from_text(texts[swap ? 0 : 1]));
  return std::vector<Bytes>{std::move(first), std::move(second)};
}

}  // namespace

Result<ProofJson> ProofJson::from_json_text(std::string_view text) {
  JsonCursor in(text);
  // A placeholder, replaced on both branches that go on.
  Result<ProofJson> p = Error("");
  const char c = in.peek();
  // at_end is tested before c is used, so empty input gives an EOF error rather than a type error.
  if (in.at_end()) return in.eof_error("a value");
  if (c == '{')
    p = read_object(in);
  else if (c == '[')
    p = read_array(in);
  else
    return in.invalid_type("struct ProofJson");
  if (!p.ok()) return p;
  if (!in.at_end()) {
    in.consume(in.peek());  // the position of the first trailing character
    return in.error("trailing characters");
  }
  return p;
}

Result<Seal> Seal::from_proof_json(ProofJson proof) {
  const ProofJson p = std::move(proof);
  Seal seal;
  ORNIX_ASSIGN_OR_RETURN(seal.a, convert_pair(p.pi_a, false, "Malformed G1 element field"));
  // Tested before either row is converted; an error in pi_a is still reported first because pi_a
  // is converted above.
  if (p.pi_b.size() < 2 || p.pi_b[0].size() < 2 || p.pi_b[1].size() < 2) return Error("Malformed G2 element field");
  for (size_t row = 0; row < 2; ++row) {
    ORNIX_ASSIGN_OR_RETURN(std::vector<Bytes> r, convert_pair(p.pi_b[row], true, "Malformed G2 element field"));
    seal.b.push_back(std::move(r));
  }
  ORNIX_ASSIGN_OR_RETURN(seal.c, convert_pair(p.pi_c, false, "Malformed G1 element field"));
  return seal;
}

}  // namespace ornix::groth16

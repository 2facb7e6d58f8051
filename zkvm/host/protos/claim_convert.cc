/*
 * Converts receipt claims and their parts in both directions between the pb message structs and
 * the claim types. Each part that may be pruned travels as a pb::MaybePruned whose kind holds
 * either the encoded bytes of the part's message (index 1) or its digest (index 2). from_pb_with
 * decodes the first kind and hands the message to a per-type converter, while part_to_pb encodes a
 * held value or falls back to the digest. Decoding stops at the first missing field or bad digest
 * and reports a field path.
 */
#include "zkvm/host/protos/claim_convert.h"

#include <utility>

#include "zkvm/claim/claim_digest.h"

namespace ornix {
namespace {

using pb::Bytes;

// The path reported for a MaybePruned whose kind has no member, used by the parts whose own path
// is not spelled out.
constexpr const char* kKindPath = "MaybePruned<T>.kind";

template <typename T>
MaybePruned<T> pruned(const Digest& d) {
  return MaybePruned<T>::from_digest(d);
}

// Precondition: `part` is held by digest, since the pointer from pruned_if is dereferenced as it
// is.
template <typename T>
pb::MaybePruned pruned_message(const MaybePruned<T>& part) {
  pb::MaybePruned m;
  m.kind.template emplace<2>(digest_to_pb(*part.pruned_if()));
  return m;
}

// A value travels as the encoded bytes of its message, not as the message itself, so a reader must
// decode it a second time.
template <typename M>
pb::MaybePruned value_message(const M& payload) {
  pb::MaybePruned m;
  m.kind.template emplace<1>(pb::encode(payload));
  return m;
}

// The common skeleton: no member, pruned (a digest), or a value whose bytes decode as Msg
// and convert with `convert`.
template <typename T, typename Msg, typename F>
Result<MaybePruned<T>> from_pb_with(pb::MaybePruned message, const char* kind_path, F&& convert) {
  // Index 0 is the empty kind and falls to the default, malformed under `kind_path`; an error from
  // decoding or converting the inner message is returned as it is.
  switch (message.kind.index()) {
    case 1: {
      ORNIX_ASSIGN_OR_RETURN(Msg payload, pb::decode<Msg>(std::get<1>(message.kind)));
      ORNIX_ASSIGN_OR_RETURN(T value, convert(std::move(payload)));
      return MaybePruned<T>::from_value(std::move(value));
    }
    case 2: {
      ORNIX_ASSIGN_OR_RETURN(Digest d, digest_from_pb(std::move(std::get<2>(message.kind))));
      return pruned<T>(d);
    }
    default: return malformed_error(kind_path);
  }
}

// A SystemState needs its merkle_root; pc is taken as it stands, 0 included.
Result<SystemState> system_state_from_pb(pb::SystemState m) {
  if (!m.merkle_root) return malformed_error("SystemState.merkle_root");
  ORNIX_ASSIGN_OR_RETURN(Digest root, digest_from_pb(std::move(*m.merkle_root)));
  return SystemState{m.pc, root};
}

Result<MaybePruned<SystemState>> system_state_part_from_pb(pb::MaybePruned m) {
  return from_pb_with<SystemState, pb::SystemState>(std::move(m), kKindPath, system_state_from_pb);
}

Result<MaybePruned<Assumption>> assumption_part_from_pb(pb::MaybePruned m) {
  return from_pb_with<Assumption, pb::Assumption>(std::move(m), kKindPath, assumption_from_pb);
}

// Entries keep their order, each one whole or by digest; the first bad entry ends the conversion,
// so no partial list comes back.
Result<Assumptions> assumptions_from_pb(pb::Assumptions m) {
  Assumptions out;
  for (pb::MaybePruned entry : m.inner) {
    ORNIX_ASSIGN_OR_RETURN(auto a, assumption_part_from_pb(std::move(entry)));
    out.entries.push_back(std::move(a));
  }
  return out;
}

Result<Output> output_from_pb(pb::Output m) {
  if (!m.journal) return malformed_error("Output.journal");
  // The journal arrives in a BytesValue wrapper whose bytes become the vector; the lambda cannot
  // fail, only the decode and the kind can.
  ORNIX_ASSIGN_OR_RETURN(auto journal, (from_pb_with<std::vector<uint8_t>, pb::BytesValue>(
                                           std::move(*m.journal), "MaybePruned<Vec<u8>>.kind",
                                           [](pb::BytesValue v) -> Result<std::vector<uint8_t>> {
                                             return std::move(v.value);
                                           })));
  if (!m.assumptions) return malformed_error("Output.assumptions");
  ORNIX_ASSIGN_OR_RETURN(auto assumptions, (from_pb_with<Assumptions, pb::Assumptions>(
                                               std::move(*m.assumptions), kKindPath, assumptions_from_pb)));
  return Output{std::move(journal), std::move(assumptions)};
}

Result<WkprNonce> nonce_from_pb(const Bytes& bytes, const char* field) {
  // A nonce is exactly 32 bytes; 31 or 33 fail, with the field name added as context.
  if (bytes.size() != 32) return Error("could not convert slice to array").with_context(field);
  std::array<uint32_t, 8> words{};
  // Each group of four bytes forms one word, lowest byte first: bytes 01 02 03 04 give words[0] =
  // 0x04030201.
  for (size_t i = 0; i < 32; ++i) words[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  return nonce_from_words(words);
}

Bytes nonce_to_pb(const WkprNonce& nonce) {
  Bytes out(32);
  const std::array<uint32_t, 8> words = nonce_to_words(nonce);
  // The inverse packing: word 0x04030201 writes 01 02 03 04, so a nonce round-trips through its
  // bytes.
  for (size_t i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return out;
}

Result<Work> work_from_pb(pb::Work m) {
  ORNIX_ASSIGN_OR_RETURN(WkprNonce min, nonce_from_pb(m.nonce_min, "Work.nonce_min"));
  ORNIX_ASSIGN_OR_RETURN(WkprNonce max, nonce_from_pb(m.nonce_max, "Work.nonce_max"));
  return Work{min, max, m.value};
}

// Errors from converting the claim or the work get the field they came from as context, while a
// missing field is named directly.
Result<WorkClaim> work_claim_from_pb(pb::WorkClaim m) {
  if (!m.claim) return malformed_error("WorkClaim.claim");
  auto claim = maybe_pruned_claim_from_pb(std::move(*m.claim));
  if (!claim) return std::move(claim).error().with_context("WorkClaim.claim");
  if (!m.work) return malformed_error("WorkClaim.work");
  auto work = from_pb_with<Work, pb::Work>(std::move(*m.work), kKindPath, work_from_pb);
  if (!work) return std::move(work).error().with_context("WorkClaim.work");
  return WorkClaim{std::move(*claim), std::move(*work)};
}

pb::SystemState system_state_to_pb(const SystemState& s) { return {s.pc, digest_to_pb(s.merkle_root)}; }

template <typename T, typename F>
pb::MaybePruned part_to_pb(const MaybePruned<T>& part, F&& to_message) {
  // A part holding a value is encoded whole; any other part is taken as pruned and written as its
  // digest.
  if (const T* v = part.value_if()) return value_message(to_message(*v));
  return pruned_message(part);
}

pb::Assumptions assumptions_to_pb(const Assumptions& a) {
  pb::Assumptions m;
  for (const auto& entry : a.entries)
    m.inner.push_back(part_to_pb(entry, [](const Assumption& x) {
      return pb::Assumption{digest_to_pb(x.claim), digest_to_pb(x.control_root)};
    }));
  return m;
}

pb::Output output_to_pb(const Output& o) {
  pb::Output m;
  m.journal = part_to_pb(o.journal, [](const std::vector<uint8_t>& j) { return pb::BytesValue{j}; });
  m.assumptions = part_to_pb(o.assumptions, assumptions_to_pb);
  return m;
}

pb::Work work_to_pb(const Work& w) { return {nonce_to_pb(w.nonce_min), nonce_to_pb(w.nonce_max), w.value}; }

}  // namespace

Error malformed_error(std::string_view path) { return Error("Malformed error: " + std::string(path)); }
Error invalid_digest_error() { return Error("invalid digest"); }

// Any result of digest_from_words other than a Digest is reported as "invalid digest".
Result<Digest> digest_from_pb(pb::Digest message) {
  auto d = digest_from_words(std::move(message.words));
  if (const Digest* digest = std::get_if<Digest>(&d)) return *digest;
  return invalid_digest_error();
}

pb::Digest digest_to_pb(const Digest& digest) {
  return pb::Digest{std::vector<uint32_t>(digest.words.begin(), digest.words.end())};
}

std::vector<pb::Digest> digests_to_pb(const std::vector<Digest>& digests) {
  std::vector<pb::Digest> out;
  out.reserve(digests.size());
  for (const Digest& d : digests) out.push_back(digest_to_pb(d));
  return out;
}

Result<Assumption> assumption_from_pb(pb::Assumption m) {
  if (!m.claim) return malformed_error("Assumption.claim");
  ORNIX_ASSIGN_OR_RETURN(Digest claim, digest_from_pb(std::move(*m.claim)));
  if (!m.control_root) return malformed_error("Assumption.control_root");
  ORNIX_ASSIGN_OR_RETURN(Digest root, digest_from_pb(std::move(*m.control_root)));
  return Assumption{claim, root};
}

// Returns the encoded bytes of the message, not the pb::Assumption itself.
pb::Bytes assumption_to_pb(const Assumption& a) {
  return pb::encode(pb::Assumption{digest_to_pb(a.claim), digest_to_pb(a.control_root)});
}

Result<ReceiptClaim> receipt_claim_from_pb(pb::ReceiptClaim m) {
  if (!m.pre) return malformed_error("ReceiptClaim.pre");
  ORNIX_ASSIGN_OR_RETURN(auto pre, system_state_part_from_pb(std::move(*m.pre)));
  if (!m.post) return malformed_error("ReceiptClaim.post");
  ORNIX_ASSIGN_OR_RETURN(auto post, system_state_part_from_pb(std::move(*m.post)));
  if (!m.exit_code) return malformed_error("ReceiptClaim.exit_code");
  ExitCode exit_code;
  // Kind indices 1 and 2 are halted and paused, which carry the user code, 3 and 4 system split
  // and session limit; index 0, no member, is malformed.
  switch (m.exit_code->kind.index()) {
    case 1: exit_code = ExitCode::halted(std::get<1>(m.exit_code->kind)); break;
    case 2: exit_code = ExitCode::paused(std::get<2>(m.exit_code->kind)); break;
    case 3: exit_code = ExitCode::system_split(); break;
    case 4: exit_code = ExitCode::session_limit(); break;
    default: return malformed_error("ExitCode.kind");
  }
  // A missing input field stands for an absent input; a digest makes the input pruned.
  MaybePruned<std::optional<ClaimInput>> input = absent_input();
  if (m.input) {
    switch (m.input->kind.index()) {
      case 1: {
        // Inputs have no values in this system: a value is refused once it decodes.
        ORNIX_TRY(pb::decode<pb::Input>(std::get<1>(m.input->kind)));
        return malformed_error("Input");
      }
      case 2: {
        ORNIX_ASSIGN_OR_RETURN(Digest d, digest_from_pb(std::move(std::get<2>(m.input->kind))));
        input = pruned<std::optional<ClaimInput>>(d);
        break;
      }
      default: return malformed_error(kKindPath);
    }
  }
  // A missing output field stands for an absent output; a value becomes a present output, and a
  // digest keeps the part pruned.
  MaybePruned<std::optional<Output>> output = absent_output();
  if (m.output) {
    ORNIX_ASSIGN_OR_RETURN(auto part, (from_pb_with<Output, pb::Output>(std::move(*m.output), kKindPath, output_from_pb)));
    if (Output* o = part.value_if())
      output = present_output(std::move(*o));
    else
      output = pruned<std::optional<Output>>(*part.pruned_if());
  }
  return ReceiptClaim{std::move(pre), std::move(post), exit_code, std::move(input), std::move(output)};
}

pb::ReceiptClaim receipt_claim_to_pb(const ReceiptClaim& c) {
  pb::ReceiptClaim m;
  m.pre = part_to_pb(c.pre, system_state_to_pb);
  m.post = part_to_pb(c.post, system_state_to_pb);
  m.exit_code.emplace();
  switch (c.exit_code.kind) {
    case ExitCode::Kind::Halted: m.exit_code->kind.emplace<1>(c.exit_code.user); break;
    case ExitCode::Kind::Paused: m.exit_code->kind.emplace<2>(c.exit_code.user); break;
    case ExitCode::Kind::SystemSplit: m.exit_code->kind.emplace<3>(); break;
    case ExitCode::Kind::SessionLimit: m.exit_code->kind.emplace<4>(); break;
  }
  // Only a pruned input is written: an absent input leaves the field unset, which the reader turns
  // back into absent.
  if (c.input.is_pruned()) m.input = pruned_message(c.input);
  // A held output that is empty leaves the field unset, as an absent output reads back; a present
  // one is encoded whole and a pruned one goes by digest.
  if (const auto* o = c.output.value_if()) {
    if (o->has_value()) m.output = value_message(output_to_pb(**o));
  } else {
    m.output = pruned_message(c.output);
  }
  return m;
}

Result<MaybePruned<ReceiptClaim>> maybe_pruned_claim_from_pb(pb::MaybePruned message) {
  return from_pb_with<ReceiptClaim, pb::ReceiptClaim>(std::move(message), kKindPath, receipt_claim_from_pb);
}

Result<MaybePruned<WorkClaim>> maybe_pruned_work_claim_from_pb(pb::MaybePruned message) {
  return from_pb_with<WorkClaim, pb::WorkClaim>(std::move(message), kKindPath, work_claim_from_pb);
}

// An Unknown part is accepted only as a digest: a value is malformed before any decoding.
Result<MaybePruned<Unknown>> maybe_pruned_unknown_from_pb(pb::MaybePruned message) {
  switch (message.kind.index()) {
    case 1: return malformed_error("MaybePruned<Unknown>.value");
    case 2: {
      ORNIX_ASSIGN_OR_RETURN(Digest d, digest_from_pb(std::move(std::get<2>(message.kind))));
      return pruned<Unknown>(d);
    }
    default: return malformed_error("MaybePruned<Unknown>.kind");
  }
}

pb::MaybePruned maybe_pruned_to_pb(const MaybePruned<ReceiptClaim>& claim) {
  return part_to_pb(claim, receipt_claim_to_pb);
}

// The inner claim goes through the ReceiptClaim overload and the work through part_to_pb, each one
// whole or pruned on its own.
pb::MaybePruned maybe_pruned_to_pb(const MaybePruned<WorkClaim>& claim) {
  return part_to_pb(claim, [](const WorkClaim& w) {
    return pb::WorkClaim{maybe_pruned_to_pb(w.claim), part_to_pb(w.work, work_to_pb)};
  });
}

// An Unknown part is always written as its digest, the only form the reader accepts.
pb::MaybePruned maybe_pruned_to_pb(const MaybePruned<Unknown>& claim) { return pruned_message(claim); }

}  // namespace ornix

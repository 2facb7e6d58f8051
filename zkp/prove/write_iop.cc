#include "zkp/prove/write_iop.h"

#include <algorithm>

#include "zkp/verify/read_iop.h"

namespace ornix {

void WriteIop::write_words(std::span<const uint32_t> words) {
  proof_.insert(proof_.end(), words.begin(), words.end());
}

namespace {

// Room for `more` words after the proof's end. The capacity at least doubles when it grows, so
// that the many short writes of the query phase do not each move the whole proof.
void make_room(std::vector<uint32_t>& proof, size_t more) {
  const size_t need = proof.size() + more;
  if (need > proof.capacity()) proof.reserve(std::max(need, 2 * proof.capacity()));
}

}  // namespace

void WriteIop::write_elems(std::span<const Fp> elems) {
  make_room(proof_, elems.size());
  for (const Fp& e : elems) proof_.push_back(e.raw());
}

void WriteIop::write_ext_elems(std::span<const FpExt> elems) {
  make_room(proof_, 4 * elems.size());
  for (const FpExt& e : elems)
    for (size_t i = 0; i < 4; ++i) proof_.push_back(e[i].raw());
}

void WriteIop::write_digests(std::span<const Digest> digests) {
  make_room(proof_, 8 * digests.size());
  for (const Digest& d : digests) proof_.insert(proof_.end(), d.words.begin(), d.words.end());
}

void absorb_protocol_infos(WriteIop& iop, const HashFn& hash, const ProtocolInfo& circuit_tag) {
  for (const ProtocolInfo& info : {kProofSystemInfo, circuit_tag}) {
    auto elems = protocol_info_encode(info);
    iop.commit(hash.hash_elem_slice(elems));
  }
}

void write_seal_header(WriteIop& iop, const HashFn& hash, std::span<const Fp> outputs, uint32_t po2) {
  std::vector<Fp> header(outputs.begin(), outputs.end());
  header.push_back(Fp::from_raw(po2));
  iop.commit(hash.hash_elem_slice(header));
  iop.write_elems(outputs);
  const uint32_t po2_word = po2;
  iop.write_words(std::span<const uint32_t>(&po2_word, 1));
}

}  // namespace ornix

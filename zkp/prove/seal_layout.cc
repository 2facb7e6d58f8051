/*
 * Computes the seal's word layout by appending named sections, each beginning at the running
 * total. Digests count 8 words and extension elements 4. The FRI degree starts at 2^po2 and is
 * divided by kFriFold while it is above kFriMinDegree. For example, po2 = 20 gives 2^20, 65536,
 * 4096 and then 256: three rounds with a final degree of 256.
 */
#include "zkp/prove/seal_layout.h"

#include "zkp/verify/fri_params.h"
#include "zkp/verify/merkle_params.h"
#include "zkp/verify/taps.h"

namespace ornix {

size_t fri_round_count(size_t po2) {
  size_t rounds = 0;
  for (size_t degree = size_t(1) << po2; degree > kFriMinDegree; degree /= kFriFold) ++rounds;
  return rounds;
}

SealLayout seal_layout(size_t header_words, size_t tap_count, const std::array<size_t, 3>& widths, size_t po2) {
  SealLayout out;
  auto add = [&](std::string name, size_t size) {
    out.sections.push_back({std::move(name), out.total, size});
    out.total += size;
  };
  const size_t domain = kInvRate << po2;
  const MerkleTreeParams group = MerkleTreeParams::make(domain, 1);
  add("header", header_words);
  // Tops go in commit order (code, data, accum), while query openings below list the groups by
  // index (accum, code, data).
  for (size_t g : {kRegisterGroupCode, kRegisterGroupData, kRegisterGroupAccum})
    add("top/" + std::string(kRegisterGroupNames[g]), 8 * group.top_width);
  add("top/check", 8 * group.top_width);
  add("ood", 4 * (tap_count + kCheckSize));

  out.fri_rounds = fri_round_count(po2);
  std::vector<MerkleTreeParams> rounds;
  size_t d = size_t(1) << po2;
  for (size_t r = 0; r < out.fri_rounds; ++r) {
    // Each round's tree has d / kInvRate rows of kFriFold extension elements (4 words each).
    rounds.push_back(MerkleTreeParams::make(d / kInvRate, 4 * kFriFold));
    add("fri" + std::to_string(r) + "/top", 8 * rounds.back().top_width);
    d /= kFriFold;
  }
  out.final_degree = d;
  add("final", 4 * d);

  // All four group trees share the same params over the domain rows, so one path length serves
  // each of them.
  const size_t path = 8 * group.opening_siblings();
  for (size_t q = 0; q < kQueries; ++q) {
    const std::string prefix = "q" + std::to_string(q) + "/";
    for (size_t g = 0; g < 3; ++g) {
      add(prefix + std::string(kRegisterGroupNames[g]) + "/row", widths[g]);
      add(prefix + std::string(kRegisterGroupNames[g]) + "/path", path);
    }
    add(prefix + "check/row", kCheckSize);
    add(prefix + "check/path", path);
    for (size_t r = 0; r < rounds.size(); ++r) {
      add(prefix + "fri" + std::to_string(r) + "/row", 4 * kFriFold);
      add(prefix + "fri" + std::to_string(r) + "/path", 8 * rounds[r].opening_siblings());
    }
  }
  return out;
}

}  // namespace ornix

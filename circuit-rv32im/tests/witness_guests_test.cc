// The test guests reach what they are written for: through the executor and the preflight,
// every guest reaches its arms and minors of the Top step, and together with the built-in
// guest they reach every one; the accelerator records show the variants each call takes.
#include <gtest/gtest.h>

#include <map>

#include "circuit-rv32im/tests/witness_guests.h"

namespace ornix::rv32im::testing {
namespace {

struct GuestReach {
  std::set<MajorMinor> arms;
  size_t segments = 0;
  std::vector<PreflightResult> results;
};

GuestReach reach_of(const GuestSegments& g) {
  GuestReach out;
  EXPECT_TRUE(g.missing.empty()) << g.name << ": " << g.missing;
  if (!g.missing.empty()) return out;
  EXPECT_TRUE(g.run.status.ok()) << g.name << ": " << g.run.status.error().to_string();
  out.segments = g.run.segments.size();
  for (const ExecutedSegment& s : g.run.segments) {
    Result<PreflightResult> r = preflight_result_new(s.segment, test_random_words());
    EXPECT_TRUE(r.ok()) << g.name << ": " << r.error().to_string();
    if (!r.ok()) continue;
    expect_matches_executor(s, *r);
    for (const MajorMinor& m : reached(*r)) out.arms.insert(m);
    out.results.push_back(std::move(r).value());
  }
  return out;
}

std::set<MajorMinor> of_major(int major, std::initializer_list<int> minors) {
  std::set<MajorMinor> s;
  for (int m : minors) s.insert({major, m});
  return s;
}

// What every segment has: the opening, paging, resume, suspend, root-store, table and done
// cycles.
std::set<MajorMinor> segment_frame() {
  std::set<MajorMinor> s = of_major(kControl0, {0, 1, 4, 5, 6, 7});
  s.insert({kPoseidon0, 0});  // paging block entries
  s.insert({kPoseidon0, 2});  // paging loads
  s.insert({kPoseidon0, 5});  // digest outputs
  s.insert({kPoseidon0, 6});  // paging steps
  s.insert({kPoseidon1, 0});
  s.insert({kPoseidon1, 1});
  return s;
}

void expect_reaches(const GuestReach& r, const std::set<MajorMinor>& want, const std::string& name) {
  for (const MajorMinor& m : want)
    EXPECT_TRUE(r.arms.contains(m)) << name << " does not reach major " << m.first << " minor " << m.second;
}

TEST(WitnessGuests, InstructionGuestReachesEveryInstruction) {
  const GuestReach r = reach_of(test_guest_segments("instructions", 14));
  std::set<MajorMinor> want = segment_frame();
  for (const MajorMinor& m : every_arm_minor())
    if (m.first <= kMem1) want.insert(m);
  want.insert({kControl0, 2});  // the user ecall that ends it
  want.insert({kControl0, 3});  // the kernel's mret into the user program
  want.insert({kECall0, 0});
  want.insert({kECall0, 1});
  expect_reaches(r, want, "instructions");
}

TEST(WitnessGuests, EcallGuestReachesEveryMachineEcall) {
  const GuestReach r = reach_of(test_guest_segments("ecalls", 15));
  std::set<MajorMinor> want = segment_frame();
  for (const MajorMinor& m : of_major(kECall0, {0, 1, 2, 3, 4, 5})) want.insert(m);
  for (const MajorMinor& m : of_major(kPoseidon0, {0, 1, 2, 5, 7})) want.insert(m);
  for (const MajorMinor& m : of_major(kSha0, {0, 1, 2, 3, 4})) want.insert(m);
  for (const MajorMinor& m : of_major(kBigInt0, {0, 1})) want.insert(m);
  for (const MajorMinor& m : of_major(kControl0, {2, 3})) want.insert(m);
  expect_reaches(r, want, "ecalls");

  // The Poseidon2 calls: with and without a saved state, packed and element inputs.
  std::set<std::pair<uint32_t, uint32_t>> p2_variants;  // (state_present, element_mode) of ecall records
  size_t sha_cycles = 0, bigint_cycles = 0, host_read_cycles = 0;
  for (const PreflightResult& res : r.results)
    for (size_t i = 0; i < res.cycles.size(); ++i) {
      const Poseidon2Record* p = res.accelerator_records.poseidon2(i);
      if (p && p->flow_code == 1) p2_variants.insert({p->state_present, p->element_mode});
      if (res.accelerator_records.sha(i)) ++sha_cycles;
      if (res.accelerator_records.bigint(i)) ++bigint_cycles;
      if (const EcallRecord* e = res.accelerator_records.ecall(i); e && e->length != 0) ++host_read_cycles;
    }
  EXPECT_TRUE(p2_variants.contains({0, 0}));
  EXPECT_TRUE(p2_variants.contains({1, 1}));
  EXPECT_TRUE(p2_variants.contains({1, 0}));
  EXPECT_GT(sha_cycles, 13u * 64);  // 13 blocks of 64 rounds each at least
  EXPECT_EQ(bigint_cycles, 8u);     // the entry and one cycle per verify instruction
  EXPECT_GT(host_read_cycles, 0u);
}

TEST(WitnessGuests, TrapGuestEntersItsHandlers) {
  const GuestReach r = reach_of(test_guest_segments("traps", 14));
  std::set<MajorMinor> want = segment_frame();
  want.insert({kControl0, 3});  // every handler returns through mret
  expect_reaches(r, want, "traps");
  // Six traps, six handler returns, plus the mret into the user program.
  size_t mrets = 0;
  for (const PreflightResult& res : r.results)
    for (const PreflightCycle& c : res.cycles) mrets += c.major == kControl0 && c.minor == CONTROL_MRET;
  EXPECT_EQ(mrets, 8u);
}

TEST(WitnessGuests, PagesGuestPagesManyPagesInAndOut) {
  const GuestReach r = reach_of(test_guest_segments("pages", 16));
  size_t pages_in = 0, pages_out = 0;
  for (const PreflightResult& res : r.results)
    for (size_t i = 0; i < res.cycles.size(); ++i) {
      const Poseidon2Record* p = res.accelerator_records.poseidon2(i);
      // A page's operation starts with the page's first load block (32 blocks of 8 words).
      if (p && res.cycles[i].major == kPoseidon0 && res.cycles[i].minor == 6 && p->blocks_left == 32)
        (p->paging_kind == 1 ? pages_in : pages_out) += 1;
    }
  EXPECT_GE(pages_in, 160u);
  EXPECT_GE(pages_out, 80u);
}

TEST(WitnessGuests, LoopGuestSuspendsAndResumesAtSplits) {
  const GuestReach r = reach_of(test_guest_segments("loop", 14, 3000));
  EXPECT_GE(r.segments, 3u);
  for (size_t k = 0; k < r.results.size(); ++k) {
    const std::set<MajorMinor> arms = reached(r.results[k]);
    EXPECT_TRUE(arms.contains({kControl0, CONTROL_RESUME})) << "segment " << k;
    EXPECT_TRUE(arms.contains({kControl0, CONTROL_SUSPEND})) << "segment " << k;
  }
}

TEST(WitnessGuests, TogetherEveryArmAndMinor) {
  std::set<MajorMinor> all;
  for (const GuestSegments& g :
       {test_guest_segments("instructions", 14), test_guest_segments("ecalls", 15), test_guest_segments("traps", 14),
        test_guest_segments("pages", 16), test_guest_segments("loop", 14, 3000), builtin_guest_segments(27, 14)})
    for (const MajorMinor& m : reach_of(g).arms) all.insert(m);
  for (const MajorMinor& m : every_arm_minor())
    EXPECT_TRUE(all.contains(m)) << "no guest reaches major " << m.first << " minor " << m.second;
  for (const MajorMinor& m : all) EXPECT_TRUE(every_arm_minor().contains(m)) << m.first << " " << m.second;
}

}  // namespace
}  // namespace ornix::rv32im::testing

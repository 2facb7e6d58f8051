// Programs loaded from a zip archive in memory: entries found by exact name, stored and
// deflate data, every size and CRC-32 checked, and the control id of the chosen suite.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "circuit-recursion/program/zip_reader.h"
#include "circuit-recursion/program/zip_writer.h"
#include "circuit-recursion/program/zkr_loader.h"

namespace ornix::recursion {
namespace {

using TestEntry = ZipWriterEntry;

// Appends v as four bytes, least significant first; the decoding in LoadsProgramsWithTheSuitesIds
// rebuilds the words in this byte order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> program_bytes(uint32_t rows, uint32_t seed) {
  std::vector<uint8_t> out;
  // Writes rows * kCodeSize words, a whole number of rows, with the product wrapping modulo 2^32;
  // taking the result modulo p + 10 lets some words reach p to p + 9.
  for (uint32_t i = 0; i < rows * kCodeSize; ++i) put32(out, (seed + i * 2654435761u) % (Fp::kP + 10));
  return out;
}

// Every word of the digest is v, so each distinct v gives a distinct id that the tests can compare
// against.
Digest id(uint32_t v) {
  Digest d;
  d.words.fill(v);
  return d;
}

class ZkrLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The false on join.zkr makes it the stored entry the tests rely on; odd.zkr's 6 bytes are no
    // whole number of rows, and empty.zkr has zero bytes.
    zip_ = make_zip({{"identity.zkr", program_bytes(3, 1)},
                     {"join.zkr", program_bytes(5, 2), false},
                     {"odd.zkr", {1, 2, 3, 4, 5, 6}},
                     {"empty.zkr", {}}});
    // The three tables belong to the suites "sha-256", "poseidon2" and "poseidon_254" in that
    // order; odd.zkr is in none of them, and join.zkr is missing only from the last.
    archive_ = ZkrArchive{zip_, sha_, p2_, p254_};
  }
  std::vector<uint8_t> zip_;
  std::vector<ControlIdEntry> sha_ = {{"identity.zkr", id(1)}, {"join.zkr", id(2)}, {"empty.zkr", id(7)}};
  std::vector<ControlIdEntry> p2_ = {{"identity.zkr", id(3)}, {"join.zkr", id(4)}};
  std::vector<ControlIdEntry> p254_ = {{"identity.zkr", id(5)}};
  ZkrArchive archive_;
};

TEST_F(ZkrLoaderTest, LoadsProgramsWithTheSuitesIds) {
  // Under "poseidon_254" the id comes from p254_, so it is id(5) and not the id(1) of the sha-256
  // table.
  auto p = load_zkr_program(archive_, "identity.zkr", "poseidon_254");
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  EXPECT_EQ(p->second, id(5));
  const std::vector<uint8_t> bytes = program_bytes(3, 1);
  std::vector<uint32_t> words(3 * kCodeSize);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | uint32_t(bytes[4 * i + 3]) << 24;
  EXPECT_EQ(p->first.code, RecursionProgram::from_encoded(words).code);
  // One program, two suites: the same rows, different ids; stored entries read too.
  auto a = load_zkr_program(archive_, "join.zkr", "sha-256");
  auto b = load_zkr_program(archive_, "join.zkr", "poseidon2");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->first.code, b->first.code);
  EXPECT_EQ(a->first.rows(), 5u);
  EXPECT_EQ(a->second, id(2));
  EXPECT_EQ(b->second, id(4));
  // Zero bytes load as a program of zero rows, unlike the 6 bytes of odd.zkr, which are refused.
  auto e = load_zkr_program(archive_, "empty.zkr", "sha-256");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->first.rows(), 0u);
}

TEST_F(ZkrLoaderTest, FailureTexts) {
  struct Case {
    const char* name;
    const char* hashfn;
    std::string want;
  };
  for (const Case& c : {
           // odd.zkr has no id under any suite yet fails on its size, and "identity" fails on the
           // missing entry, so the entry is read and its size checked before the id lookup; suite
           // names must match exactly, so "Poseidon2" is refused.
           Case{"identity.zkr", "blake2b", "no control id found for identity.zkr with blake2b"},
           Case{"identity.zkr", "Poseidon2", "no control id found for identity.zkr with Poseidon2"},
           Case{"identity", "poseidon2", "Failed to read identity: zip archive has no entry named identity"},
           Case{"lift_rv32im_v2_13.zkr", "poseidon2",
                "Failed to read lift_rv32im_v2_13.zkr: zip archive has no entry named lift_rv32im_v2_13.zkr"},
           Case{"join.zkr", "poseidon_254", "failed to find join.zkr in the list of control IDs"},
           Case{"odd.zkr", "poseidon2", ".zkr is incorrect size"},
       }) {
    auto r = load_zkr_program(archive_, c.name, c.hashfn);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().to_string(), c.want);
  }
}

// The built-in archive holds the generated programs; their committed ids are those of a fresh
// generation, and each loads with its id under every suite that has one.
TEST(BuiltinArchiveTest, CommittedIdsAreThoseOfAFreshGeneration) {
  auto read = [](const char* path) {
    std::ifstream in(path);
    // A missing file yields an empty string; the assertion on the fresh file catches that case, so
    // two missing files cannot pass as equal.
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string fresh = read(ORNIX_RECURSION_IDS_FRESH);
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(read(ORNIX_RECURSION_IDS_COMMITTED), fresh)
      << "the program generator changed the control ids: copy " << ORNIX_RECURSION_IDS_FRESH << " to "
      << ORNIX_RECURSION_IDS_COMMITTED;
  const ZkrArchive& a = builtin_zkr_archive();
  for (const auto& [table, suite] : {std::pair{a.sha256_ids, "sha-256"}, std::pair{a.poseidon2_ids, "poseidon2"},
                                     std::pair{a.poseidon254_ids, "poseidon_254"}}) {
    for (const ControlIdEntry& e : table) {
      // This overload, which takes no archive, loads from the built-in archive, so every listed
      // name must be present there with a matching id.
      auto p = load_zkr_program(e.name, suite);
      ASSERT_TRUE(p.ok()) << e.name << " " << p.error().to_string();
      EXPECT_EQ(p->second, e.control_id);
      EXPECT_LE(p->first.rows(), kMaxProgramRows);
    }
  }
  EXPECT_EQ(a.poseidon254_ids.size(), 1u);
  // The 32 entries of both full tables, in the archive's order.
  std::vector<std::string> names = {"identity.zkr", "join.zkr", "join_wkpr.zkr", "join_unwrap_wkpr.zkr"};
  // Two prefixes times po2 14 to 24 (11 values) give 22 names, which with the 4 before and the 6
  // after make 32.
  for (const char* lift : {"lift_rv32im_v2_", "lift_rv32im_v2_wkpr_"})
    for (int po2 = 14; po2 <= 24; ++po2) names.push_back(lift + std::to_string(po2) + ".zkr");
  names.insert(names.end(), {"resolve.zkr", "resolve_wkpr.zkr", "resolve_unwrap_wkpr.zkr", "test_recursion_circuit.zkr",
                             "union.zkr", "unwrap_wkpr.zkr"});
  for (const auto& table : {a.sha256_ids, a.poseidon2_ids}) {
    ASSERT_EQ(table.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table[i].name, names[i]);
  }
  EXPECT_EQ(load_zkr_program("join.zkr", "poseidon_254").error().to_string(),
            "failed to find join.zkr in the list of control IDs");
}

TEST_F(ZkrLoaderTest, DamagedArchivesAreRefused) {
  ZipReader reader = *ZipReader::open(zip_);
  const ZipEntry& identity = *reader.find("identity.zkr").value();
  const ZipEntry& join = *reader.find("join.zkr").value();
  // Data starts after the 30-byte fixed local header and the name; this offset holds only while
  // the writer puts no extra field there.
  auto data_of = [](const ZipEntry& e) { return e.local_offset + 30 + e.name.size(); };
  struct Case {
    const char* what;
    const char* name;
    size_t at;
    std::string want;
  };
  for (const Case& c : {
           // In a local header the signature is at offset 0, the compression method at 8, the
           // CRC-32 at 14 and the uncompressed size at 22.
           Case{"local signature", "identity.zkr", identity.local_offset,
                "Failed to read identity.zkr: zip entry identity.zkr has a damaged local header"},
           Case{"local method", "identity.zkr", identity.local_offset + 8,
                "Failed to read identity.zkr: zip entry identity.zkr has a damaged local header"},
           Case{"local crc", "identity.zkr", identity.local_offset + 14,
                "Failed to read identity.zkr: zip entry identity.zkr has a local header that disagrees with the "
                "central directory"},
           Case{"stored data", "join.zkr", data_of(join) + 5, "zip entry join.zkr fails its CRC-32 check"},
       }) {
    std::vector<uint8_t> bad = zip_;
    // Flipping the lowest bit changes one byte, so each case damages exactly the field it names.
    bad[c.at] ^= 0x01;
    ZkrArchive a{bad, sha_, p2_, p254_};
    auto r = load_zkr_program(a, c.name, "poseidon2");
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().to_string(), c.want) << c.what;
  }
  // Deflate data altered anywhere: refused, by the decoder or by the CRC.
  for (size_t off : {size_t(0), size_t(3), size_t(identity.compressed_size - 1)}) {
    std::vector<uint8_t> bad = zip_;
    bad[data_of(identity) + off] ^= 0x5A;
    ZkrArchive a{bad, sha_, p2_, p254_};
    EXPECT_FALSE(load_zkr_program(a, "identity.zkr", "poseidon2").ok()) << off;
  }
  // A recorded size that disagrees with the data, either way (the local header patched to
  // agree, so that the inflated length is what refuses it), and a cut archive.
  for (int delta : {-4, 4}) {
    const uint32_t size = identity.uncompressed_size + delta;
    std::vector<uint8_t> patched = zip_;
    // The local header's size is patched little-endian to agree with e, so only the inflated
    // length disagrees with the recorded size.
    for (int i = 0; i < 4; ++i) patched[identity.local_offset + 22 + i] = (size >> (8 * i)) & 0xFF;
    ZipReader other = *ZipReader::open(patched);
    ZipEntry e = identity;
    e.uncompressed_size = size;
    auto r = other.read(e);
    ASSERT_FALSE(r.ok()) << delta;
    EXPECT_NE(r.error().to_string().find("zip entry identity.zkr"), std::string::npos) << r.error().to_string();
  }
  // Every damaged archive is a copy, so the unchanged archive still reads, and the failures above
  // come only from the altered bytes.
  EXPECT_TRUE(reader.read(identity).ok());
  std::vector<uint8_t> cut(zip_.begin(), zip_.begin() + zip_.size() / 2);
  // Cutting off the second half removes the end-of-central-directory record at the archive's tail,
  // so opening fails before any entry is read.
  EXPECT_FALSE(ZipReader::open(cut).ok());
}

}  // namespace
}  // namespace ornix::recursion

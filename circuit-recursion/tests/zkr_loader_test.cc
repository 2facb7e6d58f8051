// Programs loaded from a zip archive in memory: entries found by exact name, stored and
// deflate data, every size and CRC-32 checked, and the control id of the chosen suite.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "circuit-recursion/program/zip_reader.h"
#include "circuit-recursion/program/zkr_loader.h"

namespace ornix::recursion {
namespace {

struct TestEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool deflate = true;
};

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::vector<uint8_t> deflate_raw(const std::vector<uint8_t>& in) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A minimal zip writer: local headers, central directory, end record.
std::vector<uint8_t> make_zip(const std::vector<TestEntry>& entries) {
  std::vector<uint8_t> out, dir;
  for (const TestEntry& e : entries) {
    const std::vector<uint8_t> body = e.deflate ? deflate_raw(e.data) : e.data;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint16_t method = e.deflate ? 8 : 0;
    put32(out, 0x04034b50);
    for (uint32_t v : {20u, 0u, uint32_t(method), 0u, 0u}) put16(out, v);
    for (uint32_t v : {crc, uint32_t(body.size()), uint32_t(e.data.size())}) put32(out, v);
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(dir, 0x02014b50);
    for (uint32_t v : {20u, 20u, 0u, uint32_t(method), 0u, 0u}) put16(dir, v);
    for (uint32_t v : {crc, uint32_t(body.size()), uint32_t(e.data.size())}) put32(dir, v);
    for (uint32_t v : {uint32_t(e.name.size()), 0u, 0u, 0u, 0u}) put16(dir, v);
    put32(dir, 0);
    put32(dir, offset);
    dir.insert(dir.end(), e.name.begin(), e.name.end());
  }
  const uint32_t dir_at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), dir.begin(), dir.end());
  put32(out, 0x06054b50);
  for (uint32_t v : {0u, 0u, uint32_t(entries.size()), uint32_t(entries.size())}) put16(out, v);
  put32(out, static_cast<uint32_t>(dir.size()));
  put32(out, dir_at);
  put16(out, 0);
  return out;
}

std::vector<uint8_t> program_bytes(uint32_t rows, uint32_t seed) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < rows * kCodeSize; ++i) put32(out, (seed + i * 2654435761u) % (Fp::kP + 10));
  return out;
}

Digest id(uint32_t v) {
  Digest d;
  d.words.fill(v);
  return d;
}

class ZkrLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_ = make_zip({{"identity.zkr", program_bytes(3, 1)},
                     {"join.zkr", program_bytes(5, 2), false},
                     {"odd.zkr", {1, 2, 3, 4, 5, 6}},
                     {"empty.zkr", {}}});
    archive_ = ZkrArchive{zip_, sha_, p2_, p254_};
  }
  std::vector<uint8_t> zip_;
  std::vector<ControlIdEntry> sha_ = {{"identity.zkr", id(1)}, {"join.zkr", id(2)}, {"empty.zkr", id(7)}};
  std::vector<ControlIdEntry> p2_ = {{"identity.zkr", id(3)}, {"join.zkr", id(4)}};
  std::vector<ControlIdEntry> p254_ = {{"identity.zkr", id(5)}};
  ZkrArchive archive_;
};

TEST_F(ZkrLoaderTest, LoadsProgramsWithTheSuitesIds) {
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
  // Nothing is built in yet: every load fails, none passes.
  auto builtin = load_zkr_program("identity.zkr", "poseidon2");
  ASSERT_FALSE(builtin.ok());
  EXPECT_EQ(builtin.error().to_string(), "zip archive of 0 bytes has no end record");
}

TEST_F(ZkrLoaderTest, DamagedArchivesAreRefused) {
  ZipReader reader = *ZipReader::open(zip_);
  const ZipEntry& identity = *reader.find("identity.zkr").value();
  const ZipEntry& join = *reader.find("join.zkr").value();
  auto data_of = [](const ZipEntry& e) { return e.local_offset + 30 + e.name.size(); };
  struct Case {
    const char* what;
    const char* name;
    size_t at;
    std::string want;
  };
  for (const Case& c : {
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
    for (int i = 0; i < 4; ++i) patched[identity.local_offset + 22 + i] = (size >> (8 * i)) & 0xFF;
    ZipReader other = *ZipReader::open(patched);
    ZipEntry e = identity;
    e.uncompressed_size = size;
    auto r = other.read(e);
    ASSERT_FALSE(r.ok()) << delta;
    EXPECT_NE(r.error().to_string().find("zip entry identity.zkr"), std::string::npos) << r.error().to_string();
  }
  EXPECT_TRUE(reader.read(identity).ok());
  std::vector<uint8_t> cut(zip_.begin(), zip_.begin() + zip_.size() / 2);
  EXPECT_FALSE(ZipReader::open(cut).ok());
}

}  // namespace
}  // namespace ornix::recursion

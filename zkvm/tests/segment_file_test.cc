// Segment records in their two file forms: the byte form of segment files, read back with
// checks, the files of a temporary directory held without names, and the varint form of the
// dump file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/tests/refuse_unnamed_files.h"
#include "zkvm/host/server/exec/segment.h"
#include "zkvm/host/server/exec/segment_handle.h"

namespace ornix {
namespace {

SessionSegment empty_segment() { return SessionSegment{0, Segment{MemoryImage::from_parts({}, {}, {}), {}, {}, {}, 0, 0, 0, 0, 0, {}}, {}}; }

SessionSegment full_segment() {
  PageRef page = PageRef::zeroed();
  for (uint32_t i = 0; i < 256; ++i) page.make_mut().set_word(i, i * 0x01010101u);
  std::map<uint32_t, PageRef> pages{{0x40, page}, {0x3FFFC0, PageRef::zeroed()}};
  std::map<uint32_t, Digest> digests{{1, Digest{{1, 2, 3, 4, 5, 6, 7, 8}}}, {0x400040, Digest{{9, 0, 0, 0, 0, 0, 0, 9}}}};
  SessionSegment s;
  s.index = 7;
  s.segment.partial_image = MemoryImage::from_parts(pages, digests, {1, 2, 3});
  s.segment.claim = SegmentClaim{Digest{{1}}, Digest{{2}}, Digest{{3}}, Digest{{4}}, TerminateState{5, 0, 0, 1}, 77};
  s.segment.read_record = {{1, 2, 3}, {}, std::vector<uint8_t>(1024, 9)};
  s.segment.write_record = {3, 0, 1024};
  s.segment.user_cycles = 100;
  s.segment.paging_cycles = 200;
  s.segment.segment_threshold = 300;
  s.segment.po2 = 20;
  s.segment.index = 7;
  s.segment.work_nonce = WkprNonce{{1, 2, 3, 4, 0xFFFFFFFF}, 0x1122334455667788ull, 7};
  Assumptions a;
  a.entries.push_back(MaybePruned<Assumption>::from_value(Assumption{Digest{{6}}, Digest{{7}}}));
  a.entries.push_back(MaybePruned<Assumption>::from_digest(Digest{{8}}));
  s.output = Output{MaybePruned<std::vector<uint8_t>>::from_value({1, 2, 3, 4}), MaybePruned<Assumptions>::from_value(a)};
  return s;
}

TEST(SegmentFile, EmptyRecordSize) {
  const SessionSegment s = empty_segment();
  EXPECT_EQ(session_segment_encoded_size(s), 169u);
  EXPECT_EQ(encode_session_segment(s).size(), 169u);
}

TEST(SegmentFile, RoundTripsEveryField) {
  const SessionSegment s = full_segment();
  const std::vector<uint8_t> bytes = encode_session_segment(s);
  EXPECT_EQ(bytes.size(), session_segment_encoded_size(s));
  Result<SessionSegment> back = decode_session_segment(bytes);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(encode_session_segment(back.value()), bytes);
  const Segment& g = back->segment;
  EXPECT_EQ(back->index, 7u);
  EXPECT_EQ(g.claim, s.segment.claim);
  EXPECT_EQ(g.read_record, s.segment.read_record);
  EXPECT_EQ(g.write_record, s.segment.write_record);
  EXPECT_EQ(g.work_nonce, s.segment.work_nonce);
  EXPECT_EQ(back->output, s.output);
  EXPECT_EQ(g.partial_image.pages().at(0x40)->word(3), 0x03030303u);
  EXPECT_EQ(g.partial_image.digests(), s.segment.partial_image.digests());
  EXPECT_EQ(g.partial_image.dirty(), (std::set<uint32_t>{1, 2, 3}));

  // Extra bytes after the record are ignored.
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0xEE);
  EXPECT_TRUE(decode_session_segment(longer).ok());
}

TEST(SegmentFile, WorkNonceTakesFortyOneBytes) {
  SessionSegment s = empty_segment();
  s.segment.work_nonce = WkprNonce{};
  EXPECT_EQ(encode_session_segment(s).size(), 169u + 40u);
}

TEST(SegmentFile, EveryCutIsAnError) {
  const std::vector<uint8_t> bytes = encode_session_segment(full_segment());
  for (size_t n = 0; n < bytes.size(); n += 13) {
    Result<SessionSegment> r = decode_session_segment(std::span(bytes.data(), n));
    EXPECT_FALSE(r.ok()) << "cut at " << n;
  }
}

// Offsets into the byte form of full_segment.
constexpr size_t kFirstPageIndex = 4 + 8;
constexpr size_t kFirstPageLength = kFirstPageIndex + 4;
constexpr size_t kFirstDigestNode = 4 + 8 + 2 * (4 + 8 + 1024) + 8;
constexpr size_t kFirstDirtyNode = kFirstDigestNode + 2 * (4 + 32) + 8;

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(SegmentFile, CorruptFieldsAreErrors) {
  const std::vector<uint8_t> bytes = encode_session_segment(full_segment());
  struct Case {
    size_t offset;
    uint32_t value;
    std::string message;
  };
  const Case cases[] = {
      {kFirstPageLength, 1023, "serialized page has wrong length 1023 != 1024"},
      {kFirstPageLength, 1025, "serialized page has wrong length 1025 != 1024"},
      {kFirstPageIndex, 0x400000, "serialized page index 4194304 is out of range"},
      {kFirstDigestNode, 0, "serialized Merkle node index 0 is out of range"},
      {kFirstDigestNode, 0x800000, "serialized Merkle node index 8388608 is out of range"},
      {kFirstDirtyNode, 0xFFFFFFFF, "serialized Merkle node index 4294967295 is out of range"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    put_u32(bad, c.offset, c.value);
    Result<SessionSegment> r = decode_session_segment(bad);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
  std::vector<uint8_t> bad_tag = encode_session_segment(empty_segment());
  bad_tag[4 + 8 + 8 + 8 + 96] = 2;  // the output digest's option tag
  EXPECT_FALSE(decode_session_segment(bad_tag).ok());
}

// In a directory of the caller's the files keep their names.
TEST(SegmentFile, HandleLoadsTheFileAndReportsACorruptOne) {
  char tmpl[] = "/tmp/ornix-segment-file-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  SegmentCallback store = file_segment_callback(dir);
  auto handle = store(full_segment());
  ASSERT_TRUE(handle.ok()) << handle.error().to_string();
  const auto* file = dynamic_cast<const FileSegmentHandle*>(handle.value().get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path(), dir + "/7.bytes");
  EXPECT_FALSE(file->unnamed());
  auto loaded = handle.value()->load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(encode_session_segment(loaded.value()), encode_session_segment(full_segment()));

  std::vector<uint8_t> bytes = read_file_bytes(file->path()).value();
  put_u32(bytes, kFirstPageLength, 1023);
  ASSERT_TRUE(write_file_bytes(file->path(), bytes).ok());
  EXPECT_FALSE(handle.value()->load().ok());
  std::filesystem::remove_all(dir);
}

std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// In a temporary directory the files have no name: the directory stays empty, the handles
// read their segments back, and the directory goes with the last of its holders.
TEST(SegmentFile, FilesOfATemporaryDirectoryHaveNoName) {
  auto dir = TempDir::create();
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.value()->path();
  SegmentCallback store = file_segment_callback(dir.value());
  dir.value().reset();
  std::vector<std::unique_ptr<SegmentHandle>> handles;
  for (SessionSegment s : {full_segment(), empty_segment()}) {
    auto handle = store(std::move(s));
    ASSERT_TRUE(handle.ok()) << handle.error().to_string();
    EXPECT_TRUE(dynamic_cast<const FileSegmentHandle&>(*handle.value()).unnamed());
    handles.push_back(std::move(handle).value());
  }
  EXPECT_EQ(entries_of(path), std::vector<std::string>{});
  for (int round = 0; round < 2; ++round) {  // a handle can be read more than once
    EXPECT_EQ(encode_session_segment(handles[0]->load().value()), encode_session_segment(full_segment()));
    EXPECT_EQ(encode_session_segment(handles[1]->load().value()), encode_session_segment(empty_segment()));
  }
  store = nullptr;
  EXPECT_TRUE(std::filesystem::exists(path));
  handles.clear();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Stores `count` segments in a fresh temporary directory; in the child, reports on standard
// error and exits 1 unless each loads back and exactly `named` of them have a name. The
// directory goes before the child exits.
int stored_and_named(int count, size_t named) {
  auto dir = TempDir::create();
  if (!dir.ok()) return 2;
  SegmentCallback store = file_segment_callback(dir.value());
  std::vector<std::unique_ptr<SegmentHandle>> handles;
  for (int i = 0; i < count; ++i) {
    SessionSegment s = full_segment();
    s.index = static_cast<uint32_t>(i);
    auto handle = store(std::move(s));
    if (!handle.ok()) {
      std::fprintf(stderr, "store failed: %s\n", handle.error().to_string().c_str());
      return 1;
    }
    handles.push_back(std::move(handle).value());
  }
  for (auto& h : handles)
    if (!h->load().ok()) {
      std::fprintf(stderr, "load failed\n");
      return 1;
    }
  const size_t seen = entries_of(dir.value()->path()).size();
  if (seen != named) {
    std::fprintf(stderr, "%zu named files, expected %zu\n", seen, named);
    return 1;
  }
  return 0;
}

// Where the file system has no unnamed files, each file is unlinked once written; beyond a
// quarter of the descriptor limit, files keep their names (and go with the directory).
TEST(SegmentFileDeathTest, NamesWhereUnnamedFilesCannotBeHeld) {
  EXPECT_EXIT(
      {
        if (!testing::refuse_unnamed_files()) ::_exit(3);
        ::_exit(stored_and_named(3, 0));
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64;  // 16 descriptors for segment files
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
        ::_exit(stored_and_named(20, 4));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SegmentVarint, CompactIntegersWithoutIndexOrOutput) {
  SessionSegment s = empty_segment();
  std::vector<uint8_t> v = encode_segment_varint(s.segment);
  // Three empty counts, three digests of eight zero words, three absent options, two empty
  // records, four cycle words, the index and the absent nonce.
  EXPECT_EQ(v.size(), 3u + 24 + 3 + 2 + 4 + 1 + 1);
  EXPECT_EQ(v[0], 0);  // the page count comes first

  s.segment.user_cycles = 127;
  s.segment.paging_cycles = 128;
  s.segment.segment_threshold = 0xFFFFFFFF;
  v = encode_segment_varint(s.segment);
  const size_t cycles = 3 + 24 + 3 + 2;
  EXPECT_EQ(std::vector<uint8_t>(v.begin() + cycles, v.begin() + cycles + 8),
            (std::vector<uint8_t>{127, 0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));

  s = full_segment();
  v = encode_segment_varint(s.segment);
  EXPECT_EQ(v[0], 2);     // two pages
  EXPECT_EQ(v[1], 0x40);  // the first page index
  EXPECT_EQ(v[2], 0x80);  // its length 1024
  EXPECT_EQ(v[3], 0x08);
}

}  // namespace
}  // namespace ornix

// Packs a user ELF and a kernel ELF into an "OXBF" program binary with one AbiVersion
// attribute (V1Compat, "1.0.0"). Usage: oxbf_pack <user.elf> <kernel.elf> <out.oxbf>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/replace_file.h"

namespace {

bool read_file(const char* path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <user.elf> <kernel.elf> <out.oxbf>\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> user, kernel;
  if (!read_file(argv[1], user) || !read_file(argv[2], kernel)) {
    std::fprintf(stderr, "cannot read input ELF files\n");
    return 1;
  }
  // Attribute: kind 0 (AbiVersion), AbiKind 0 (V1Compat), text length 5, "1.0.0".
  const std::string version = "1.0.0";
  std::vector<uint8_t> attribute = {0x00, 0x00, static_cast<uint8_t>(version.size())};
  attribute.insert(attribute.end(), version.begin(), version.end());
  std::vector<uint8_t> header;
  put_u32(header, 1);
  put_u32(header, static_cast<uint32_t>(attribute.size()));
  header.insert(header.end(), attribute.begin(), attribute.end());

  std::vector<uint8_t> out = {'O', 'X', 'B', 'F'};
  put_u32(out, 1);
  put_u32(out, static_cast<uint32_t>(header.size()));
  out.insert(out.end(), header.begin(), header.end());
  put_u32(out, static_cast<uint32_t>(user.size()));
  out.insert(out.end(), user.begin(), user.end());
  out.insert(out.end(), kernel.begin(), kernel.end());

  // A build output holds no secret: its owner may rewrite it whatever its group.
  if (const ornix::Status st =
          ornix::write_file_replacing(argv[3], out, ornix::OwnershipPolicy::owner_may_change_group);
      !st.ok()) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[3], st.error().to_string().c_str());
    return 1;
  }
  return 0;
}

// The display form of protocol tags: text when valid UTF-8, hexadecimal otherwise.
#include "zkp/verify/protocol_info.h"

#include <gtest/gtest.h>

#include <string>

namespace ornix {
namespace {

TEST(ProtocolInfo, DisplayForm) {
  EXPECT_EQ(ProtocolInfo("ORNIX_STARK:v1__").to_string(), "ORNIX_STARK:v1__");
  EXPECT_EQ(ProtocolInfo("RV32IM:v2rev2___").to_string(), "RV32IM:v2rev2___");
  std::array<uint8_t, 16> b{};
  for (size_t i = 0; i < 16; ++i) b[i] = uint8_t('A' + i);
  b[3] = 0xFF;
  EXPECT_EQ(ProtocolInfo(b).to_string(), "0x414243ff45464748494a4b4c4d4e4f50");
  // Multi-byte UTF-8 is text too.
  std::array<uint8_t, 16> u{};
  static constexpr char text[] = "\xc3\xa9t\xc3\xa9___________";
  static_assert(sizeof(text) == 17);
  for (size_t i = 0; i < 16; ++i) u[i] = uint8_t(text[i]);
  EXPECT_EQ(ProtocolInfo(u).to_string(), std::string(text, 16));
}

}  // namespace
}  // namespace ornix

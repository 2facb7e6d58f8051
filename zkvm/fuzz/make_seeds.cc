// Writes the encodings of sample receipts of every kind into a directory, as starting inputs
// for the fuzzers: <dir>/words/N and <dir>/bytes/N.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/tests/receipt_samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir / "words");
  std::filesystem::create_directories(dir / "bytes");
  int n = 0;
  for (const ornix::Receipt& r : ornix::testing::receipts_of_every_kind()) {
    const auto words = ornix::receipt_to_words(r);
    std::ofstream(dir / "words" / std::to_string(n), std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    const auto bytes = ornix::serialize_receipt(r);
    std::ofstream(dir / "bytes" / std::to_string(n), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ++n;
  }
  return 0;
}

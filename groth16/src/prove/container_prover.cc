/*
 * Runs the external Groth16 prover. It checks that docker can be run and chooses a work directory.
 * It writes the raw seal bytes and their JSON rendering there, runs the prover image with the
 * directory mounted at /mnt, and parses the proof.json that the container leaves behind into a
 * seal. Data passes through the directory only, because the container's standard streams are
 * discarded. The temporary directory is held by a shared pointer for the whole call.
 */
#include "groth16/src/prove/container_prover.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/utf8.h"
#include "groth16/src/prove/child_process.h"
#include "groth16/src/prove/seal_to_json.h"
#include "groth16/src/types/proof_json.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/profiler/text.h"

namespace ornix::groth16 {
namespace {

// Builds the message from errno, so it must be called right after the failing stream operation,
// before anything else can change errno.
Error io_error(const std::string& what, const std::string& path) {
  return Error(std::strerror(errno)).with_context(what + " " + path);
}

Status write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return io_error("cannot write", path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, and the second check catches a failure during that flush.
  out.close();
  if (!out) return io_error("cannot write", path);
  return {};
}

Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return io_error("cannot read", path);
  std::stringstream s;
  s << in.rdbuf();
  if (in.bad()) return io_error("cannot read", path);
  std::string text = s.str();
  if (!is_valid_utf8(text)) return Error("stream did not contain valid UTF-8").with_context("cannot read " + path);
  return text;
}

// ORNIX_WORK_DIR when set and valid UTF-8.
std::optional<std::string> work_dir_from_environment() {
  const char* v = std::getenv("ORNIX_WORK_DIR");
  if (!v || !is_valid_utf8(std::string_view(v))) return std::nullopt;
  return std::string(v);
}

}  // namespace

Result<Seal> prove_groth16_in_container(std::span<const uint8_t> seal) {
  auto version = run_quietly({"docker", "--version"});
  // A failure to start docker and a nonzero exit from `docker --version` are reported the same
  // way.
  if (!version.ok() || !version.value().success()) return Error("Please install docker first.");

  ORNIX_ASSIGN_OR_RETURN(const std::shared_ptr<TempDir> temp, TempDir::create("ornix-groth16"));
  // The temporary directory is created even when ORNIX_WORK_DIR overrides it.
  const std::string work = work_dir_from_environment().value_or(temp->path());
  // The path becomes docker's "-v <path>:/mnt": a ':' in it would change what is mounted where.
  if (work.find(':') != std::string::npos)
    return Error("the work directory path must not contain ':' (docker would read it as a mount option): " + work);

  ORNIX_TRY(write_file(work + "/seal.ox", std::string_view(reinterpret_cast<const char*>(seal.data()), seal.size())));
  if (seal.size() % 4 != 0)
    return Error("the Groth16 prover takes a whole number of seal words, got " + std::to_string(seal.size()) + " bytes");
  std::vector<uint32_t> words(seal.size() / 4);
  // Each four bytes form one little-endian word: bytes 01 02 03 04 give 0x04030201.
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint32_t(seal[4 * i]) | uint32_t(seal[4 * i + 1]) << 8 | uint32_t(seal[4 * i + 2]) << 16 |
               uint32_t(seal[4 * i + 3]) << 24;
  ORNIX_ASSIGN_OR_RETURN(const std::string json, seal_to_json(words));
  ORNIX_TRY(write_file(work + "/input.json", json));

  ORNIX_ASSIGN_OR_RETURN(const ExitStatus status,
                         run_quietly({"docker", "run", "--rm", "-v", profiler::utf8_lossy(work) + ":/mnt",
                                      std::string(kProverImage)}));
  // describe() renders the exit code, for example "Some(1)", or "None" when a signal ended the
  // container.
  if (!status.success()) return Error("docker returned failure exit code: " + status.describe());

  ORNIX_ASSIGN_OR_RETURN(const std::string proof_text, read_file(work + "/proof.json"));
  ORNIX_ASSIGN_OR_RETURN(ProofJson proof, ProofJson::from_json_text(proof_text));
  return Seal::from_proof_json(std::move(proof));
}

}  // namespace ornix::groth16

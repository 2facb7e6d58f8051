// The command line run as the built executable: arguments and environment in, exit status and
// report lines out. Expected values are computed here independently (SHA-256 by OpenSSL, the
// image id from the guest container).
#include <fcntl.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binfmt/program_binary.h"
#include "circuit-recursion/circuit/verify_recursion.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/host/client/tests/fake_service.h"
#include "zkvm/host/client/prove/local_prover.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/verifier_context.h"
#include "zkvm/receipt/segment_claim.h"
#include "zkvm/tests/local_prove_fixture.h"

extern char** environ;

namespace ornix {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;  // empty when merged into `out`
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How long a run may take before it counts as hung, and an optional address-space limit.
struct Limits {
  int seconds = 300;
  uint64_t address_space_mb = 0;  // 0: none
};

// AddressSanitizer reserves far more address space than any limit here allows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitsApply = false;
#else
constexpr bool kAddressLimitsApply = true;
#endif

// Runs the executable with exactly `env` as its environment. Standard output and error go to
// files (merged into one when asked); standard input is /dev/null; `closed` descriptors are
// closed in the child. A run past its time limit is killed and fails the test.
Outcome run_ornix(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
                  bool merge = false, const std::vector<int>& closed = {}, int stdout_fd = -1, Limits limits = {},
                  const std::vector<std::string>& runner = {}) {
  const fs::path out_path = dir / "stdout.txt";
  const fs::path err_path = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (merge)
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);

  // A limit is set by a shell that then becomes the executable.
  // `runner`: a program that runs the rest of the line (as another user, say).
  std::vector<std::string> argv_s = runner;
  if (limits.address_space_mb != 0)
    argv_s.insert(argv_s.end(), {"/bin/sh", "-c", "ulimit -v \"$0\" && exec \"$@\"",
                                 std::to_string(limits.address_space_mb * 1024)});
  argv_s.push_back(ORNIX_EXE);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = env;
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  Outcome run;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn failed: " << rc;
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "still running after " << limits.seconds << " s: killed";
      kill(pid, SIGKILL);
      while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (stdout_fd < 0) run.out = slurp(out_path);
  if (!merge) run.err = slurp(err_path);
  return run;
}

std::string hex_of(const uint8_t* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[bytes[i] >> 4]);
    s.push_back(digits[bytes[i] & 15]);
  }
  return s;
}

std::string sha256_hex(std::string_view data) {
  uint8_t md[32];
  SHA256(reinterpret_cast<const uint8_t*>(data.data()), data.size(), md);
  return hex_of(md, 32);
}

std::string pattern(uint64_t n) {
  std::string s(n, '\0');
  for (uint64_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

[[maybe_unused]] std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The image id line's form, from the container the executable carries.
std::string image_id_words_hex() {
  const std::string bytes = slurp(ORNIX_GUEST_CONTAINER_PATH);
  auto program =
      ProgramBinary::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(program.ok());
  auto id = program->compute_image_id();
  EXPECT_TRUE(id.ok());
  std::string s;
  char buf[9];
  for (uint32_t w : id->words) {
    std::snprintf(buf, sizeof buf, "%08x", w);
    s += buf;
  }
  return s;
}

void write_receipt(const fs::path& path, const Receipt& receipt) {
  const std::vector<uint32_t> words = receipt_to_words(receipt);
  std::string bytes;
  for (uint32_t w : words)
    for (int j = 0; j < 4; ++j) bytes.push_back(static_cast<char>(w >> (8 * j)));
  spit(path, bytes);
}

// A fake receipt of the built-in program's claim over `journal`.
Receipt fake_receipt(const std::vector<uint8_t>& journal, const Digest& image_id) {
  Receipt r;
  r.inner.kind = FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_value(expected_claim(image_id, journal))};
  r.journal.bytes = journal;
  return r;
}

// `expected` with "#" standing for one or more decimal digits and a final "*" for any rest.
bool line_matches(const std::string& expected, const std::string& actual) {
  size_t a = 0;
  for (size_t e = 0; e < expected.size(); ++e) {
    if (expected[e] == '*' && e + 1 == expected.size()) return true;
    if (expected[e] == '#') {
      const size_t start = a;
      while (a < actual.size() && std::isdigit(static_cast<unsigned char>(actual[a]))) ++a;
      if (a == start) return false;
    } else {
      if (a >= actual.size() || actual[a] != expected[e]) return false;
      ++a;
    }
  }
  return a == actual.size();
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  int status;
  std::vector<std::string> out;  // every stdout line; merged runs: lines that appear in this order
  std::vector<std::string> err_has = {};
  std::vector<std::string> err_lacks = {};
  bool merge = false;
  Limits limits = {};
};

class HostCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("ornix-cli-test-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    vars_["{id}"] = image_id_words_hex();
    vars_["{exe}"] = ORNIX_EXE;

    // A dev-mode receipt written by prove-file, the input it proves, and its journal.
    const std::string input = "ornix proves this line\n";
    spit(root_ / "input.txt", input);
    vars_["{input}"] = (root_ / "input.txt").string();
    vars_["{good}"] = (root_ / "good.receipt").string();
    vars_["{hgood}"] = sha256_hex(input);
    const Outcome made = run_ornix({"prove-file", vars_["{input}"], vars_["{good}"]}, {"ORNIX_DEV_MODE=1"}, root_);
    if (made.status != 0)
      setup_error_ = "prove-file of the shared receipt: status " + std::to_string(made.status) + "\n" + made.out + made.err;

    // Receipt files that fail one step each.
    spit(root_ / "five.receipt", "12345");
    spit(root_ / "empty.receipt", "");
    const std::string bytes = slurp(ORNIX_GUEST_CONTAINER_PATH);
    const Digest id =
        *ProgramBinary::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
             ->compute_image_id();
    write_receipt(root_ / "short-journal.receipt", fake_receipt({1, 2, 3, 4, 5}, id));
    std::vector<uint8_t> wide(128, 0);
    wide[0] = 0x10;
    wide[1] = 0x01;  // word 0 is 0x110: not a byte
    write_receipt(root_ / "wide-journal.receipt", fake_receipt(wide, id));

    // A fake receipt whose claim names another program.
    std::vector<uint8_t> journal(128, 0);
    write_receipt(root_ / "other-image.receipt", fake_receipt(journal, Digest{{1, 2, 3, 4, 5, 6, 7, 8}}));
    vars_["{root}"] = root_.string();

    // The shared receipt followed by more data: one zero word, 4000 bytes, and 3 GiB of zeros
    // that take no disk space (a sparse file).
    const std::string good = slurp(vars_["{good}"]);
    spit(root_ / "trailing-word.receipt", good + std::string(4, '\0'));
    spit(root_ / "trailing-4000.receipt", good + std::string(4000, '\x5a'));
    spit(root_ / "trailing-3g.receipt", good);
    fs::resize_file(root_ / "trailing-3g.receipt", good.size() + (uint64_t{3} << 30));
    // A FIFO that no one writes to, and an empty input.
    if (::mkfifo((root_ / "fifo").c_str(), 0666) != 0) setup_error_ += "mkfifo failed\n";
    spit(root_ / "empty.txt", "");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  // A failed suite set-up fails every test (a skip would count as a pass).
  void SetUp() override { ASSERT_TRUE(setup_error_.empty()) << setup_error_; }

  static std::string subst(std::string s) {
    for (const auto& [key, value] : vars_)
      for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    return s;
  }

  void check(const Case& c) {
    SCOPED_TRACE(c.name);
    if (c.limits.address_space_mb != 0 && !kAddressLimitsApply) return;
    const fs::path dir = root_ / c.name;
    fs::create_directories(dir);
    vars_["{dir}"] = dir.string();
    std::vector<std::string> args, env;
    for (const auto& a : c.args) args.push_back(subst(a));
    for (const auto& e : c.env) env.push_back(subst(e));
    const Outcome run = run_ornix(args, env, dir, c.merge, {}, -1, c.limits);
    EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    const std::vector<std::string> got = lines_of(run.out);
    std::vector<std::string> want;
    for (const auto& l : c.out) want.push_back(subst(l));
    if (c.merge) {
      size_t at = 0;
      for (const auto& line : got)
        if (at < want.size() && line_matches(want[at], line)) ++at;
      EXPECT_EQ(at, want.size()) << "missing in order from:\n" << run.out << "\nline: " << want[std::min(at, want.size() - 1)];
    } else {
      EXPECT_EQ(got.size(), want.size()) << run.out;
      for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_TRUE(line_matches(want[i], got[i])) << "line " << i << ": want " << want[i] << "\n got " << got[i];
    }
    const std::string& err = c.merge ? run.out : run.err;
    for (const auto& s : c.err_has) EXPECT_NE(err.find(subst(s)), std::string::npos) << s << " not in:\n" << err;
    for (const auto& s : c.err_lacks) EXPECT_EQ(err.find(subst(s)), std::string::npos) << s << " in:\n" << err;
  }

  static fs::path root_;
  static std::map<std::string, std::string> vars_;
  static std::string setup_error_;
};

fs::path HostCli::root_;
std::map<std::string, std::string> HostCli::vars_;
std::string HostCli::setup_error_;

const std::string kDev = "ORNIX_DEV_MODE=1";
const std::string kMakeWarning = "WARNING: proving in dev mode. This will not generate valid, secure proofs.";
const std::string kSessionWarning = "WARNING: Proving in dev mode does not generate a valid receipt.";
const std::string kAcceptWarning = "WARNING: dev mode accepted a fake receipt.";

std::vector<std::string> report(const std::string& label, uint64_t n, const std::string& journal) {
  return {"--- " + label + " ---", "input_bytes: " + std::to_string(n), "prove_time_ms: #", "receipt_bytes: #",
          "journal: " + journal, "image_id: {id}", "verify: OK"};
}

std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Real proofs without dev mode take seconds each: they are the proving build of this file
// (ORNIX_CLI_PROVING); every other case is the fast build's.
#ifndef ORNIX_CLI_PROVING
TEST_F(HostCli, PatternModes) {
  const std::string h27 = sha256_hex(pattern(27));
  const Case cases[] = {
      {"no-argument", {}, {kDev}, 0, report("27b", 27, h27), {kMakeWarning, kSessionWarning, kAcceptWarning}},
      {"not-a-number", {"abc"}, {kDev}, 0, report("27b", 27, h27)},
      {"plus-five", {"+5"}, {kDev}, 0, report("5b", 5, sha256_hex(pattern(5)))},
      {"minus-five", {"-5"}, {kDev}, 0, report("27b", 27, h27)},
      {"five-x", {"5x"}, {kDev}, 0, report("27b", 27, h27)},
      {"lone-plus", {"+"}, {kDev}, 0, report("27b", 27, h27)},
      {"zero", {"0"}, {kDev}, 0, report("0b", 0, sha256_hex(""))},
      {"wraps-at-251", {"300"}, {kDev}, 0, report("300b", 300, sha256_hex(pattern(300)))},
      {"above-u64", {"18446744073709551616"}, {kDev}, 0, report("27b", 27, h27)},
      {"extra-arguments-ignored", {"4", "x", "y"}, {kDev}, 0, report("4b", 4, sha256_hex(pattern(4)))},
      {"argument-not-utf8", {"\xff"}, {kDev}, 101, {}, {"argument 1 is not valid UTF-8"}},
      {"too-large-for-the-guest", {"4294967296"}, {kDev}, 1, {}, {"input too large: 4294967296 bytes"}},
      {"largest-u64-too-large", {"18446744073709551615"}, {kDev}, 1, {}, {"input too large"}},
      // 64 MiB of pattern and 256 MiB of encoded guest input do not fit in 256 MiB.
      {"out-of-memory", {"67108864"}, {kDev}, 1, {}, {"out of memory: a memory allocation failed"}, {}, false,
       {60, 256}},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(HostCli, ProverChoice) {
  const std::string h27 = sha256_hex(pattern(27));
  const std::string failed = "PROVE FAILED: ";
  const Case cases[] = {
      {"dev-mode-true", {}, {"ORNIX_DEV_MODE=TRUE"}, 0, report("27b", 27, h27)},
      {"local-any-case", {}, {kDev, "ORNIX_PROVER=LOCAL"}, 0, report("27b", 27, h27)},
      {"empty-is-unset", {}, {kDev, "ORNIX_PROVER="}, 0, report("27b", 27, h27)},
      {"dev-mode-wins-over-vantor", {}, {kDev, "VANTOR_API_URL=https://x", "VANTOR_API_KEY=k"}, 0,
       report("27b", 27, h27)},
      // Port 1 of the loopback address refuses the connection at once.
      {"vantor-when-configured", {}, {"VANTOR_API_URL=http://127.0.0.1:1", "VANTOR_API_KEY=k"}, 1, {},
       {failed + "HTTP error from libcurl: Couldn't connect to server"}},
      // No HOME and no PATH: the server is the bare name "oxvm", which cannot be started.
      {"ipc", {}, {kDev, "ORNIX_PROVER=ipc"}, 1, {}, {failed + "No such file or directory (os error 2)"}},
      {"actor", {}, {kDev, "ORNIX_PROVER=Actor"}, 101, {}, {"Could not launch \"oxvm\"."}},
      {"vantor", {}, {kDev, "ORNIX_PROVER=vantor"}, 1, {}, {failed + "missing VANTOR_API_URL env var"}},
      {"unknown-kind", {}, {kDev, "ORNIX_PROVER=Quantum"}, 101, {}, {"not implemented: Unsupported prover: Quantum"}},
      {"keccak-po2-low", {}, {kDev, "ORNIX_KECCAK_PO2=13"}, 101, {}, {"invalid keccak po2 13"}},
      {"keccak-po2-high", {}, {kDev, "ORNIX_KECCAK_PO2=19"}, 101, {}, {"invalid keccak po2 19"}},
      {"keccak-po2-top", {}, {kDev, "ORNIX_KECCAK_PO2=18"}, 0, report("27b", 27, h27)},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(HostCli, ProveFile) {
  const std::string proc_version = slurp("/proc/version");
  ASSERT_FALSE(proc_version.empty());
  const Case cases[] = {
      {"writes-receipt",
       {"prove-file", "{input}", "{dir}/out.receipt"},
       {kDev},
       0,
       with(report("prove-file {input}", 23, "{hgood}"), {"receipt_written: {dir}/out.receipt"})},
      {"usage", {"prove-file", "{input}"}, {kDev}, 101, {}, {"prove-file <input> <receipt_out>"}},
      {"usage-no-paths", {"prove-file"}, {kDev}, 101, {}, {"prove-file <input> <receipt_out>"}},
      {"missing-input", {"prove-file", "{dir}/nothing", "{dir}/out"}, {kDev}, 1, {},
       {"read input failed: No such file or directory"}},
      {"input-is-directory", {"prove-file", "{dir}", "{dir}/out"}, {kDev}, 1, {}, {"read input failed: Is a directory"}},
      // A target the write would refuse is refused before the proof, with the write's reason:
      // no report.
      {"output-dir-missing", {"prove-file", "{input}", "{dir}/no/such/out.receipt"}, {kDev}, 1, {},
       {"write receipt refused: No such file or directory"}},
      {"output-is-directory", {"prove-file", "{input}", "{dir}"}, {kDev}, 1, {},
       {"write receipt refused: Is a directory"}},
      {"empty-input", {"prove-file", "{root}/empty.txt", "{dir}/out.receipt"}, {kDev}, 0,
       with(report("prove-file {root}/empty.txt", 0, sha256_hex("")), {"receipt_written: {dir}/out.receipt"})},
      // A file of /proc reports the size 0 whatever it holds: it is read to its end.
      {"input-of-proc", {"prove-file", "/proc/version", "{dir}/out.receipt"}, {kDev}, 0,
       with(report("prove-file /proc/version", proc_version.size(), sha256_hex(proc_version)),
            {"receipt_written: {dir}/out.receipt"})},
      // Reading a FIFO or a device would block or never end: only regular files are read.
      {"input-is-fifo", {"prove-file", "{root}/fifo", "{dir}/out"}, {kDev}, 1, {},
       {"read input failed: not a regular file"}, {}, false, {20}},
      {"input-is-device", {"prove-file", "/dev/zero", "{dir}/out"}, {kDev}, 1, {},
       {"read input failed: not a regular file"}, {}, false, {20}},
      // What stands at the output path is replaced only when it is a regular file.
      {"output-is-fifo", {"prove-file", "{input}", "{root}/fifo"}, {kDev}, 1, {},
       {"write receipt refused: the target exists and is not a regular file"}, {}, false, {20}},
      {"profile-to-fifo", {"prove-file", "{input}", "{dir}/out"}, {kDev, "ORNIX_PPROF_OUT={root}/fifo"}, 1, {},
       {"write profile refused: the target exists and is not a regular file"}, {}, false, {20}},
      {"output-through-link", {"prove-file", "{input}", "{dir}/link.receipt"}, {kDev}, 0,
       with(report("prove-file {input}", 23, "{hgood}"), {"receipt_written: {dir}/link.receipt"})},
      // A target that is the input itself, or a file this user may not write, is refused
      // before the proof starts: no report, and both files keep their content.
      {"receipt-is-the-input", {"prove-file", "{dir}/in.txt", "{dir}/in.txt"}, {kDev}, 1, {},
       {"write receipt refused: the target is the input file"}},
      {"receipt-is-the-input-through-a-link", {"prove-file", "{dir}/in.txt", "{dir}/link.txt"}, {kDev}, 1, {},
       {"write receipt refused: the target is the input file"}},
      {"receipt-is-read-only", {"prove-file", "{input}", "{dir}/read-only.receipt"}, {kDev}, 1, {},
       {"write receipt refused: the target is not writable"}},
      {"profile-is-the-input", {"prove-file", "{dir}/in.txt", "{dir}/out.receipt"},
       {kDev, "ORNIX_PPROF_OUT={dir}/in.txt"}, 1, {}, {"write profile refused: the target is the input file"}},
      {"profile-is-read-only", {}, {kDev, "ORNIX_PPROF_OUT={dir}/read-only.pprof"}, 1, {},
       {"write profile refused: the target is not writable"}},
      {"output-name-of-255-bytes", {"prove-file", "{input}", "{dir}/" + std::string(255, 'r')}, {kDev}, 0,
       with(report("prove-file {input}", 23, "{hgood}"), {"receipt_written: {dir}/" + std::string(255, 'r')})},
  };
  // The link names a file whose permission bits the new receipt keeps.
  const fs::path link_dir = root_ / "output-through-link";
  fs::create_directories(link_dir);
  spit(link_dir / "real.receipt", "old");
  fs::permissions(link_dir / "real.receipt", fs::perms(0640));
  fs::create_symlink("real.receipt", link_dir / "link.receipt");
  for (const char* name : {"receipt-is-the-input", "receipt-is-the-input-through-a-link", "profile-is-the-input"}) {
    fs::create_directories(root_ / name);
    spit(root_ / name / "in.txt", "the input\n");
  }
  fs::create_symlink("in.txt", root_ / "receipt-is-the-input-through-a-link" / "link.txt");
  const fs::path read_only[] = {root_ / "receipt-is-read-only" / "read-only.receipt",
                                root_ / "profile-is-read-only" / "read-only.pprof"};
  for (const fs::path& f : read_only) {
    fs::create_directories(f.parent_path());
    spit(f, "kept");
    fs::permissions(f, fs::perms(0444));
  }
  for (const auto& c : cases) check(c);
  for (const char* name : {"receipt-is-the-input", "receipt-is-the-input-through-a-link", "profile-is-the-input"})
    EXPECT_EQ(slurp(root_ / name / "in.txt"), "the input\n") << name;
  EXPECT_FALSE(fs::exists(root_ / "profile-is-the-input" / "out.receipt"));
  for (const fs::path& f : read_only) {
    EXPECT_EQ(slurp(f), "kept") << f;
    EXPECT_EQ(fs::status(f).permissions(), fs::perms(0444)) << f;
  }
  EXPECT_EQ(slurp(root_ / "empty-input" / "out.receipt").empty(), false);
  EXPECT_TRUE(fs::is_fifo(root_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(link_dir / "link.receipt"));
  EXPECT_EQ(slurp(link_dir / "real.receipt"), slurp(vars_["{good}"]));
  EXPECT_EQ(fs::status(link_dir / "real.receipt").permissions(), fs::perms(0640));
  EXPECT_EQ(slurp(root_ / "output-name-of-255-bytes" / std::string(255, 'r')), slurp(vars_["{good}"]));
  EXPECT_EQ(slurp(root_ / "writes-receipt" / "out.receipt"), slurp(vars_["{good}"]));
  // A failed write leaves no temporary file behind.
  for (const auto& entry : fs::directory_iterator(root_ / "output-is-directory"))
    EXPECT_EQ(entry.path().filename().string().find(".ornix-"), std::string::npos) << entry.path();
}

// A run whose receipt or profile target is refused before the proof, and the error it ends with.
struct RefusedTargetCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string error;
};

// A receipt or profile sent to standard output that is a pipe (`ornix prove-file in /dev/stdout
// | reader`), by any of the names the system gives it, is refused before the guest runs: the
// write could only refuse it after the proof. Nothing reaches the reader.
TEST_F(HostCli, TargetThatIsAPipeBehindStandardOutput) {
  const RefusedTargetCase cases[] = {
      {"receipt-to-dev-stdout", {"prove-file", "{input}", "/dev/stdout"}, {kDev}, "write receipt refused: "},
      {"receipt-to-dev-fd", {"prove-file", "{input}", "/dev/fd/1"}, {kDev}, "write receipt refused: "},
      {"receipt-to-proc-fd", {"prove-file", "{input}", "/proc/self/fd/1"}, {kDev}, "write receipt refused: "},
      {"profile-to-dev-stdout", {"prove-file", "{input}", "{dir}/out.receipt"}, {kDev, "ORNIX_PPROF_OUT=/dev/stdout"},
       "write profile refused: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / c.name;
    fs::create_directories(dir);
    vars_["{dir}"] = dir.string();
    std::vector<std::string> args, env;
    for (const auto& a : c.args) args.push_back(subst(a));
    for (const auto& e : c.env) env.push_back(subst(e));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const Outcome run = run_ornix(args, env, dir, false, {}, fds[1]);
    ::close(fds[1]);
    std::string piped;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) piped.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(piped, "");
    EXPECT_NE(run.err.find(c.error + "the target exists and is not a regular file"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.receipt"));
  }
}

// Runs the executable as user and group `id`, in no other group (through util-linux's
// setpriv), with exactly `env`. Needs root.
Outcome run_ornix_as(uid_t id, const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const fs::path& dir) {
  const std::string n = std::to_string(id);
  return run_ornix(args, env, dir, false, {}, -1, {},
                   {"/usr/bin/setpriv", "--reuid=" + n, "--regid=" + n, "--clear-groups"});
}

// A receipt or profile target that this user owns under a group the user is not in cannot get
// that group back on the new file: it is refused before the guest runs, not after the proof,
// and the old file stays. The target is given to nobody (65534) under root's group and the run
// is nobody's, so this needs root.
TEST_F(HostCli, TargetOfAGroupTheUserCannotGive) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kNobody = 65534;
  const fs::path dir = root_ / "target-of-another-group";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms(0777));
  const fs::path input = dir / "in.txt";
  spit(input, "the input\n");
  fs::permissions(input, fs::perms(0644));
  const fs::path target = dir / "target";
  spit(target, "old");
  fs::permissions(target, fs::perms(0664));
  ASSERT_EQ(::chown(target.c_str(), kNobody, 0), 0);
  const std::string refused = "cannot give the new file the owner and group of the file it replaces";
  const RefusedTargetCase cases[] = {
      {"receipt", {"prove-file", input.string(), target.string()}, {kDev}, "write receipt refused: " + refused},
      {"profile", {"prove-file", input.string(), (dir / "out.receipt").string()},
       {kDev, "ORNIX_PPROF_OUT=" + target.string()}, "write profile refused: " + refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = run_ornix_as(kNobody, c.args, c.env, dir);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("journal:"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(slurp(target), "old");
  EXPECT_FALSE(fs::exists(dir / "out.receipt"));
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, 0u);
}

TEST_F(HostCli, VerifyFile) {
  const std::string ok_dev_lines = "journal: {hgood}";
  const Case cases[] = {
      {"round-trip", {"verify-file", "{good}", "{hgood}"}, {kDev}, 0,
       {ok_dev_lines, "image_id: {id}", "verify: OK", "journal_match: true"}, {kAcceptWarning}},
      {"upper-case-expected", {"verify-file", "{good}", upper(vars_["{hgood}"])}, {kDev}, 0,
       {ok_dev_lines, "image_id: {id}", "verify: OK", "journal_match: true"}},
      {"other-journal", {"verify-file", "{good}", std::string(64, '0')}, {kDev}, 3,
       {ok_dev_lines, "image_id: {id}", "verify: OK", "journal_match: false"}},
      // "+a" reads as the byte 0x0a: a value that decodes, just not this journal.
      {"plus-pair", {"verify-file", "{good}", "+a" + std::string(62, '0')}, {kDev}, 3,
       {ok_dev_lines, "image_id: {id}", "verify: OK", "journal_match: false"}},
      {"fake-without-dev-mode", {"verify-file", "{good}", "{hgood}"}, {}, 2,
       {ok_dev_lines, "image_id: {id}", "verify: FAIL *"}, {}, {kAcceptWarning}},
      {"short-expected", {"verify-file", "{good}", std::string(63, 'a')}, {kDev}, 101,
       {ok_dev_lines, "image_id: {id}", "verify: OK"}, {"expected 64 hex chars"}},
      {"long-expected", {"verify-file", "{good}", std::string(65, 'a')}, {kDev}, 101,
       {ok_dev_lines, "image_id: {id}", "verify: OK"}, {"expected 64 hex chars"}},
      {"not-hex", {"verify-file", "{good}", "zz" + std::string(62, '0')}, {kDev}, 101,
       {ok_dev_lines, "image_id: {id}", "verify: OK"}, {"hex decode"}},
      {"usage", {"verify-file", "{good}"}, {kDev}, 101, {}, {"verify-file <receipt> <expected_hex>"}},
      {"missing-receipt", {"verify-file", "{dir}/nothing", "{hgood}"}, {kDev}, 1, {},
       {"read receipt failed: No such file or directory"}},
      // A length that is not whole words, or data after the receipt, does not decode.
      {"not-word-aligned", {"verify-file", "{root}/five.receipt", "{hgood}"}, {kDev}, 2, {},
       {"deserialize receipt failed: receipt byte length not word-aligned"}},
      {"trailing-word", {"verify-file", "{root}/trailing-word.receipt", "{hgood}"}, {kDev}, 2, {},
       {"deserialize receipt failed: Custom(\"trailing data after the receipt at word 304\")"}},
      {"trailing-4000-bytes", {"verify-file", "{root}/trailing-4000.receipt", "{hgood}"}, {kDev}, 2, {},
       {"deserialize receipt failed: Custom(\"trailing data after the receipt at word 304\")"}},
      // Data after the receipt is found without reading all of it: 3 GiB of zeros after it
      // take neither the memory nor the time to read them.
      {"trailing-3-gib", {"verify-file", "{root}/trailing-3g.receipt", "{hgood}"}, {kDev}, 2, {},
       {"deserialize receipt failed: Custom(\"trailing data after the receipt at word 304\")"}, {}, false,
       {10, 256}},
      {"receipt-is-device", {"verify-file", "/dev/zero", "{hgood}"}, {kDev}, 1, {},
       {"read receipt failed: not a regular file"}, {}, false, {20}},
      {"receipt-is-fifo", {"verify-file", "{root}/fifo", "{hgood}"}, {kDev}, 1, {},
       {"read receipt failed: not a regular file"}, {}, false, {20}},
      {"empty-receipt", {"verify-file", "{root}/empty.receipt", "{hgood}"}, {kDev}, 2, {},
       {"deserialize receipt failed: DeserializeUnexpectedEnd"}},
      {"journal-not-word-aligned", {"verify-file", "{root}/short-journal.receipt", "{hgood}"}, {kDev}, 2, {},
       {"journal decode failed: "}},
      {"journal-word-not-a-byte", {"verify-file", "{root}/wide-journal.receipt", "{hgood}"}, {kDev}, 2, {},
       {"journal decode failed: Custom(\"invalid value: integer `272`, expected u8\")"}},
      {"other-program", {"verify-file", "{root}/other-image.receipt", std::string(64, '0')}, {kDev}, 2,
       {"journal: " + std::string(64, '0'), "image_id: {id}", "verify: FAIL *"}, {}, {kAcceptWarning}},
  };
  for (const auto& c : cases) check(c);
}

// A succinct receipt made without any proof: a seal of zeros just long enough to reach the
// control id check, the id it commits to, and an inclusion proof with a word of p. The proof
// digest is screened before it is hashed, so the receipt fails as a wrong control id.
TEST_F(HostCli, CraftedSuccinctReceiptFailsAsControlIdMismatch) {
  const HashSuite suite = *hash_suite_by_name("poseidon2");
  std::vector<uint32_t> seal;
  std::optional<Digest> code_root;
  for (size_t words = 41; !code_root && words < 4096; words += 8) {
    seal.assign(words, 0);
    (void)recursion::verify_recursion_seal(suite, seal, [&](const Digest& root) -> VerifyStatus {
      code_root = root;
      return VerificationError::control_id_mismatch(root);
    });
  }
  ASSERT_TRUE(code_root.has_value());
  const std::vector<uint8_t> journal(128, 0);
  MerkleProof proof{0, std::vector<Digest>(8, Digest::zero())};
  proof.digests[3].words[6] = 0x78000001;
  const SuccinctReceipt<ReceiptClaim> s{
      seal, *code_root,
      MaybePruned<ReceiptClaim>::from_digest(digest_of(expected_claim(testing::builtin_guest_image_id(), journal))),
      "poseidon2", digest_of(*VerifierContext::default_context().succinct_verifier_parameters), proof};
  Receipt r;
  r.inner.kind = s;
  r.journal.bytes = journal;
  r.metadata.verifier_parameters = inner_verifier_parameters(r.inner);
  write_receipt(root_ / "crafted-succinct.receipt", r);

  check({"crafted-succinct", {"verify-file", "{root}/crafted-succinct.receipt", std::string(64, '0')}, {}, 2,
         {"journal: " + std::string(64, '0'), "image_id: {id}",
          "verify: FAIL control_id mismatch: " + code_root->to_hex()},
         {}, {"assertion failed"}});
}

TEST_F(HostCli, ClosedStandardStreams) {
  const fs::path dir = root_ / "closed-streams";
  fs::create_directories(dir);
  const fs::path out = dir / "out.receipt";
  // With descriptors 0 and 1 closed, nothing the host opens may take their place.
  Outcome run = run_ornix({"prove-file", vars_["{input}"], out.string()}, {kDev}, dir, false, {0, 1});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(slurp(out), slurp(vars_["{good}"]));
  run = run_ornix({"verify-file", out.string(), vars_["{hgood}"]}, {kDev}, dir, false, {0, 1, 2});
  EXPECT_EQ(run.status, 0);
}

// A report that cannot be written is no success: a closed pipe is an error, not a silent death.
TEST_F(HostCli, ClosedPipeOnStandardOutput) {
  const fs::path dir = root_ / "closed-pipe";
  fs::create_directories(dir);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const Outcome run = run_ornix({"verify-file", vars_["{good}"], vars_["{hgood}"]}, {kDev}, dir, false, {}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("write report failed: Broken pipe"), std::string::npos) << run.err;
}

// The "vantor" kind against the fake service, which serves a dev-mode receipt for the input
// (a fake service cannot make a real proof): the host downloads, checks and writes it, and
// verify-file accepts it only in dev mode.
TEST_F(HostCli, VantorProver) {
  vantor_fake::FakeService service;
  const std::string input = slurp(vars_["{input}"]);
  uint8_t digest[32];
  SHA256(reinterpret_cast<const uint8_t*>(input.data()), input.size(), digest);
  const std::string bytes = slurp(ORNIX_GUEST_CONTAINER_PATH);
  const Digest id =
      *ProgramBinary::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))->compute_image_id();
  std::vector<uint8_t> journal(128, 0);  // the guest commits the digest one word per byte
  for (int i = 0; i < 32; ++i) journal[4 * i] = digest[i];
  const Receipt receipt = fake_receipt(journal, id);
  const std::vector<uint8_t> served = serialize_receipt(receipt);
  service.set_download("receipt", std::string(served.begin(), served.end()));
  write_receipt(root_ / "served.receipt", receipt);
  service.script_session_statuses(
      {R"({"status":"RUNNING"})",
       R"({"status":"SUCCEEDED","receipt_url":"{base}/download/receipt","stats":{"segments":1,"total_cycles":9,"cycles":7}})"});
  vars_["{vantor}"] = service.base();
  const std::vector<std::string> remote = {"ORNIX_PROVER=vantor", "VANTOR_API_URL={vantor}",
                                           "VANTOR_API_KEY=key-that-stays-secret", "VANTOR_POLL_INTERVAL_MS=0"};
  auto with_env = [&](std::vector<std::string> more) {
    more.insert(more.end(), remote.begin(), remote.end());
    return more;
  };
  const Case cases[] = {
      {"vantor-prove-file", {"prove-file", "{input}", "{root}/vantor.receipt"}, with_env({kDev}), 0,
       with(report("prove-file {input}", 23, "{hgood}"), {"receipt_written: {root}/vantor.receipt"}), {},
       {"key-that-stays-secret"}},
      {"vantor-receipt-verifies-in-dev-mode", {"verify-file", "{root}/vantor.receipt", "{hgood}"}, {kDev}, 0,
       {"journal: {hgood}", "image_id: {id}", "verify: OK", "journal_match: true"}},
      {"vantor-receipt-is-fake", {"verify-file", "{root}/vantor.receipt", "{hgood}"}, {}, 2,
       {"journal: {hgood}", "image_id: {id}", "verify: FAIL *"}},
      {"vantor-without-dev-mode-refuses-the-fake", {"prove-file", "{input}", "{dir}/out.receipt"}, with_env({}), 1, {},
       {"PROVE FAILED: verification indicates proof is invalid"}, {"key-that-stays-secret"}},
  };
  for (const auto& c : cases) check(c);
  EXPECT_EQ(slurp(root_ / "vantor.receipt"), slurp(root_ / "served.receipt"));
  EXPECT_FALSE(fs::exists(root_ / "vantor-without-dev-mode-refuses-the-fake" / "out.receipt"));
  for (const auto& r : service.requests()) EXPECT_EQ(r.headers.at("x-api-key"), "key-that-stays-secret");
}

#else

// One receipt file with one change; `change` edits the decoded receipt.
template <typename F>
void write_changed(const fs::path& from, const fs::path& to, F change) {
  const std::string bytes = slurp(from);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), 4 * words.size());
  auto receipt = receipt_from_words(words);
  ASSERT_TRUE(receipt.ok());
  change(*receipt);
  write_receipt(to, *receipt);
}

CompositeReceipt& composite_of(Receipt& r) { return std::get<CompositeReceipt>(r.inner.kind); }

TEST_F(HostCli, ProvesWithoutDevMode) {
  const std::string h27 = sha256_hex(pattern(27));
  const Case proving[] = {
      {"without-dev-mode", {}, {}, 0, report("27b", 27, h27), {}, {kMakeWarning}},
      {"dev-mode-off-word", {}, {"ORNIX_DEV_MODE=on"}, 0, report("27b", 27, h27), {}, {kMakeWarning}},
      {"real-prove-file", {"prove-file", "{input}", "{root}/real.receipt"}, {}, 0,
       with(report("prove-file {input}", 23, "{hgood}"), {"receipt_written: {root}/real.receipt"}), {}, {kMakeWarning}},
  };
  for (const auto& c : proving) check(c);
  const fs::path real = root_ / "real.receipt";
  ASSERT_TRUE(fs::exists(real));
  write_changed(real, root_ / "journal.receipt", [](Receipt& r) { r.journal.bytes[0] ^= 1; });
  write_changed(real, root_ / "claim.receipt",
                [](Receipt& r) { composite_of(r).segments[0].claim.pre.value_if()->merkle_root.words[0] ^= 1; });
  write_changed(real, root_ / "seal-word.receipt", [](Receipt& r) {
    auto& seal = composite_of(r).segments[0].seal;
    seal[seal.size() / 2] ^= 1;
  });
  write_changed(real, root_ / "global.receipt", [](Receipt& r) { composite_of(r).segments[0].seal[20] ^= 1; });
  write_changed(real, root_ / "no-segment.receipt", [](Receipt& r) { composite_of(r).segments.clear(); });
  write_changed(real, root_ / "segment-twice.receipt", [](Receipt& r) {
    auto& segments = composite_of(r).segments;
    segments.push_back(segments.back());
  });
  const std::vector<std::string> fail = {"journal: *", "image_id: {id}", "verify: FAIL *"};
  const Case verify[] = {
      {"real-round-trip", {"verify-file", "{root}/real.receipt", "{hgood}"}, {}, 0,
       {"journal: {hgood}", "image_id: {id}", "verify: OK", "journal_match: true"}, {}, {kAcceptWarning}},
      {"real-other-journal", {"verify-file", "{root}/real.receipt", std::string(64, '0')}, {}, 3,
       {"journal: {hgood}", "image_id: {id}", "verify: OK", "journal_match: false"}},
      {"real-journal-changed", {"verify-file", "{root}/journal.receipt", "{hgood}"}, {}, 2, fail},
      {"real-claim-changed", {"verify-file", "{root}/claim.receipt", "{hgood}"}, {}, 2, fail},
      {"real-seal-word-changed", {"verify-file", "{root}/seal-word.receipt", "{hgood}"}, {}, 2, fail},
      {"real-global-changed", {"verify-file", "{root}/global.receipt", "{hgood}"}, {}, 2, fail},
      {"real-no-segment", {"verify-file", "{root}/no-segment.receipt", "{hgood}"}, {}, 2, fail},
      {"real-segment-twice", {"verify-file", "{root}/segment-twice.receipt", "{hgood}"}, {}, 2, fail},
      // Dev mode changes nothing for a real receipt.
      {"real-in-dev-mode", {"verify-file", "{root}/claim.receipt", "{hgood}"}, {kDev}, 2, fail},
  };
  for (const auto& c : verify) check(c);
}

// prove_with_opts with the succinct kind: one segment lifted into a succinct receipt of the
// composite receipt's claim, which verifies in this process and through verify-file; a changed
// seal word is refused.
TEST_F(HostCli, SuccinctReceiptFromProveWithOptsVerifiesFromAFile) {
  const std::vector<uint8_t> input = testing::pattern_bytes(27);
  constexpr uint32_t kPo2 = 16;  // the whole run in one segment
  InProcessProver prover("local");
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = false;
  auto composite = prover.prove_with_opts(testing::guest_env(input, kPo2), builtin_guest_program(), opts);
  ASSERT_TRUE(composite.ok()) << composite.error().to_string();
  const auto* segments = std::get_if<CompositeReceipt>(&composite->receipt.inner.kind);
  ASSERT_NE(segments, nullptr);
  ASSERT_EQ(segments->segments.size(), 1u);

  opts.receipt_kind = ReceiptKind::Succinct;
  auto proved = prover.prove_with_opts(testing::guest_env(input, kPo2), builtin_guest_program(), opts);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  const auto* succinct = proved->receipt.inner.succinct_if();
  ASSERT_NE(succinct, nullptr);
  EXPECT_EQ(digest_of(succinct->claim), digest_of(composite_claim(*segments).value()));
  auto verified = verify_receipt(proved->receipt, testing::builtin_guest_image_id());
  EXPECT_TRUE(verified.ok()) << verified.error().message();

  const fs::path file = root_ / "succinct.receipt";
  write_receipt(file, proved->receipt);
  write_changed(file, root_ / "succinct-seal-word.receipt", [](Receipt& r) {
    auto& seal = r.inner.succinct_if()->seal;
    seal[seal.size() / 2] ^= 1;
  });
  const std::string h27 = sha256_hex(pattern(27));
  const Case cases[] = {
      {"succinct-round-trip", {"verify-file", file.string(), h27}, {}, 0,
       {"journal: " + h27, "image_id: {id}", "verify: OK", "journal_match: true"}, {}, {kAcceptWarning}},
      {"succinct-seal-word-changed", {"verify-file", "{root}/succinct-seal-word.receipt", h27}, {}, 2,
       {"journal: *", "image_id: {id}", "verify: FAIL *"}},
  };
  for (const auto& c : cases) check(c);
}

// The 1 MiB run, once, and everything checked on the same files: prove-file writes a composite
// receipt of 7 segments of po2 20 whose journal is the input's SHA-256 and verify-file accepts
// it; compressed to succinct (lift each segment, join in order) it keeps the composite
// receipt's claim digest, verifies with the default context, and verify-file accepts it from a
// file and refuses a copy with one changed seal word. Proving one segment takes about 8 GiB,
// so the segments are proved one after the other, as the session prover does.
TEST_F(HostCli, MebibyteInputProvesSevenSegmentsAndCompressesToSuccinct) {
  const std::string input = pattern(1 << 20);
  const std::string h = sha256_hex(input);
  spit(root_ / "mebibyte.txt", input);
  const Limits hour = {3600};
  const Case prove = {"mebibyte-prove-file", {"prove-file", "{root}/mebibyte.txt", "{root}/mebibyte.receipt"}, {}, 0,
                      with(report("prove-file {root}/mebibyte.txt", 1 << 20, h),
                           {"receipt_written: {root}/mebibyte.receipt"}),
                      {}, {kMakeWarning}, false, hour};
  check(prove);
  const fs::path file = root_ / "mebibyte.receipt";
  ASSERT_TRUE(fs::exists(file));
  const std::vector<std::string> accepted = {"journal: " + h, "image_id: {id}", "verify: OK", "journal_match: true"};
  check({"mebibyte-verify-file", {"verify-file", file.string(), h}, {}, 0, accepted, {}, {kAcceptWarning}});

  const std::string bytes = slurp(file);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), 4 * words.size());
  auto receipt = receipt_from_words(words);
  ASSERT_TRUE(receipt.ok());
  const auto* composite = std::get_if<CompositeReceipt>(&receipt->inner.kind);
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->segments.size(), 7u);
  for (size_t i = 0; i < composite->segments.size(); ++i) {
    SCOPED_TRACE(i);
    const SegmentReceipt& segment = composite->segments[i];
    EXPECT_EQ(segment.index, i);
    ASSERT_GE(segment.seal.size(), segment_seal::kHeaderWords);
    EXPECT_EQ(segment.seal[segment_seal::kHeaderWords - 1], 20u);  // po2
    EXPECT_EQ(segment.claim.exit_code, i + 1 == composite->segments.size() ? ExitCode::halted(0) : ExitCode::system_split());
  }
  // The journal: the input's SHA-256, one word per byte.
  uint8_t digest[32];
  SHA256(reinterpret_cast<const uint8_t*>(input.data()), input.size(), digest);
  ASSERT_EQ(receipt->journal.bytes.size(), 128u);
  for (size_t k = 0; k < 32; ++k) EXPECT_EQ(receipt->journal.bytes[4 * k], digest[k]) << k;

  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = false;
  opts.receipt_kind = ReceiptKind::Succinct;
  auto compressed = InProcessProver("local").compress(opts, *receipt);
  ASSERT_TRUE(compressed.ok()) << compressed.error().to_string();
  const auto* succinct = compressed->inner.succinct_if();
  ASSERT_NE(succinct, nullptr);
  EXPECT_EQ(digest_of(succinct->claim), digest_of(composite_claim(*composite).value()));
  EXPECT_EQ(compressed->journal.bytes, receipt->journal.bytes);
  auto verified = verify_receipt(*compressed, testing::builtin_guest_image_id());
  EXPECT_TRUE(verified.ok()) << verified.error().message();

  const fs::path succinct_file = root_ / "mebibyte-succinct.receipt";
  write_receipt(succinct_file, *compressed);
  write_changed(succinct_file, root_ / "mebibyte-succinct-seal-word.receipt", [](Receipt& r) {
    auto& seal = r.inner.succinct_if()->seal;
    seal[seal.size() / 2] ^= 1;
  });
  check({"mebibyte-succinct-verify-file", {"verify-file", succinct_file.string(), h}, {}, 0, accepted, {},
         {kAcceptWarning}});
  check({"mebibyte-succinct-seal-word-changed", {"verify-file", "{root}/mebibyte-succinct-seal-word.receipt", h}, {},
         2, {"journal: *", "image_id: {id}", "verify: FAIL *"}});
}

#endif

}  // namespace
}  // namespace ornix

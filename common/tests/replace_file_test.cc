#include "common/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/tests/refuse_unnamed_files.h"
#include "common/unnamed_file.h"

namespace ornix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ornix-replace-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> entries(const std::string& dir) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> entries() const { return entries(dir_); }
  static Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
  }
  std::string dir_;
};

TEST_F(ReplaceFile, ReplacesAnExistingFileWhole) {
  const std::string path = dir_ + "/guest.pb";
  { std::ofstream(path) << std::string(1000, 'x'); }
  const Bytes bytes = {1, 2, 3};
  ASSERT_TRUE(write_file_replacing(path, bytes).ok());
  EXPECT_EQ(read(path), bytes);
  EXPECT_EQ(entries(), std::vector<std::string>{"guest.pb"});  // no temporary file is left
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ReplaceFile, NewFileGetsTheUmaskedDefaultMode) {
  const std::string path = dir_ + "/new.pb";
  ASSERT_TRUE(write_file_replacing(path, Bytes{7}).ok());
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of(path) & 07777, 0666 & ~mask);
  EXPECT_EQ(read(path), Bytes{7});
}

TEST_F(ReplaceFile, FailuresLeaveNothingBehind) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0777), 0);
  const std::string paths[] = {"", dir_ + "/sub", dir_ + "/sub/", dir_ + "/missing/guest.pb"};
  for (const std::string& path : paths) {
    const Status st = write_file_replacing(path, Bytes{1});
    ASSERT_FALSE(st.ok()) << "'" << path << "'";
    EXPECT_FALSE(st.error().message().empty());
    EXPECT_TRUE(st.error().context().empty());
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(dir_ + "/sub"));
}

// What stands at the target decides what is written where: each case prepares the directory,
// writes through `target`, and names the file that must then hold the bytes (or the error).
TEST_F(ReplaceFile, WhatStandsAtTheTarget) {
  const Bytes bytes = {9, 8, 7};
  struct Case {
    std::string name;
    std::function<void(const std::string& dir)> prepare;
    std::string target;        // relative to the case's directory
    std::string error;         // empty: the write succeeds
    std::string holds_bytes;   // the file with the new content
    mode_t mode = 0;           // its expected permission bits (0: not checked)
    std::vector<std::string> links = {};  // entries that must still be symbolic links
  };
  const auto file = [](std::string name, mode_t mode) {
    return [=](const std::string& dir) { write(dir + "/" + name, "old", mode); };
  };
  const auto link = [](std::string to, std::string name) {
    return [=](const std::string& dir) { ASSERT_EQ(::symlink(to.c_str(), (dir + "/" + name).c_str()), 0); };
  };
  const auto both = [](auto a, auto b) {
    return [=](const std::string& dir) {
      a(dir);
      b(dir);
    };
  };
  const std::vector<Case> cases = {
      {"keeps-permission-bits", file("out", 0640), "out", "", "out", 0640},
      {"keeps-executable-bit", file("out", 0751), "out", "", "out", 0751},
      {"read-only-file", file("out", 0444), "out", "", "out", 0444},
      {"relative-link", both(file("real", 0600), link("real", "out")), "out", "", "real", 0600, {"out"}},
      {"absolute-link", [&](const std::string& dir) { file("real", 0604)(dir); link(dir + "/real", "out")(dir); },
       "out", "", "real", 0604, {"out"}},
      {"link-chain",
       both(both(file("real", 0640), link("real", "mid")), link("mid", "out")), "out", "", "real", 0640,
       {"out", "mid"}},
      {"link-into-subdirectory",
       [&](const std::string& dir) {
         ASSERT_EQ(::mkdir((dir + "/d").c_str(), 0777), 0);
         file("d/real", 0640)(dir);
         link("d/real", "out")(dir);
       },
       "out", "", "d/real", 0640, {"out"}},
      {"dangling-link-creates-its-file", link("made", "out"), "out", "", "made", 0, {"out"}},
      {"link-loop", both(link("b", "a"), link("a", "b")), "a", std::strerror(ELOOP), ""},
      {"directory", [](const std::string& dir) { ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0777), 0); }, "out",
       std::strerror(EISDIR), ""},
      {"link-to-directory",
       both([](const std::string& dir) { ASSERT_EQ(::mkdir((dir + "/d").c_str(), 0777), 0); }, link("d", "out")),
       "out", std::strerror(EISDIR), ""},
      {"fifo", [](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/out").c_str(), 0666), 0); }, "out",
       "the target exists and is not a regular file", ""},
      {"link-to-fifo",
       both([](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/f").c_str(), 0666), 0); }, link("f", "out")),
       "out", "the target exists and is not a regular file", "", 0, {"out"}},
      {"socket",
       [](const std::string& dir) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(s, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string path = dir + "/out";
         ASSERT_LT(path.size(), sizeof addr.sun_path);
         std::strcpy(addr.sun_path, path.c_str());
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(s);
       },
       "out", "the target exists and is not a regular file", ""},
      // The longest name a directory entry can have: the temporary name must not add to it.
      {"name-of-255-bytes", [](const std::string&) {}, std::string(255, 'n'), "", std::string(255, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + c.name;
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    c.prepare(dir);
    const std::vector<std::string> before = entries(dir);
    std::vector<mode_t> types;
    for (const auto& e : before) types.push_back(mode_of(dir + "/" + e) & S_IFMT);

    const Status st = write_file_replacing(dir + "/" + c.target, bytes);
    if (c.error.empty()) {
      ASSERT_TRUE(st.ok()) << st.error().to_string();
      EXPECT_EQ(read(dir + "/" + c.holds_bytes), bytes);
      if (c.mode != 0) { EXPECT_EQ(mode_of(dir + "/" + c.holds_bytes) & 07777, c.mode); }
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().message(), c.error);
      // Nothing that stood there changed its kind.
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(mode_of(dir + "/" + before[i]) & S_IFMT, types[i]);
    }
    for (const auto& l : c.links) EXPECT_TRUE(S_ISLNK(mode_of(dir + "/" + l))) << l;
    for (const auto& e : entries(dir)) EXPECT_EQ(e.find(".ornix-"), std::string::npos) << e;
  }
}

// A device node is refused, not replaced (making one needs the privilege to do so).
TEST_F(ReplaceFile, DeviceNodeIsRefused) {
  const std::string node = dir_ + "/null";
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
  const Status st = write_file_replacing(node, Bytes{1});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "the target exists and is not a regular file");
  EXPECT_TRUE(S_ISCHR(mode_of(node)));
  EXPECT_EQ(entries(), std::vector<std::string>{"null"});
}

// The check made before long work agrees with the write: it passes where the write succeeds,
// fails with the write's message where the write is refused, and changes nothing itself.
TEST_F(ReplaceFile, CheckAgreesWithTheWrite) {
  struct Case {
    std::string name;
    std::function<void(const std::string& dir)> prepare;
    std::string target;  // relative to the case's directory ("" for an empty path)
  };
  const auto nothing = [](const std::string&) {};
  const auto file = [](std::string name) {
    return [=](const std::string& dir) { write(dir + "/" + name, "old", 0644); };
  };
  const auto fifo = [](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/f").c_str(), 0666), 0); };
  const auto subdir = [](mode_t mode) {
    return [=](const std::string& dir) {
      ASSERT_EQ(::mkdir((dir + "/d").c_str(), 0777), 0);
      ASSERT_EQ(::chmod((dir + "/d").c_str(), mode), 0);
    };
  };
  const auto link = [](std::string to) {
    return [=](const std::string& dir) { ASSERT_EQ(::symlink(to.c_str(), (dir + "/out").c_str()), 0); };
  };
  const std::vector<Case> cases = {
      {"new-file", nothing, "out"},
      {"regular-file", file("out"), "out"},
      {"link-to-regular-file", [&](const std::string& dir) { file("real")(dir); link("real")(dir); }, "out"},
      {"dangling-link", link("made"), "out"},
      {"missing-directory", nothing, "missing/out"},
      {"link-into-missing-directory", link("missing/out"), "out"},
      {"through-a-regular-file", file("plain"), "plain/out"},
      {"directory", subdir(0777), "d"},
      {"trailing-slash", nothing, "out/"},
      {"empty-path", nothing, ""},
      {"fifo", fifo, "f"},
      {"link-to-fifo", [&](const std::string& dir) { fifo(dir); link("f")(dir); }, "out"},
      // Refused for a user without the superuser's override, for both alike.
      {"read-only-directory", subdir(0555), "d/out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + c.name;
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    c.prepare(dir);
    const std::string target = c.target.empty() ? "" : dir + "/" + c.target;
    const std::vector<std::string> before = entries(dir);
    const Status checked = check_file_replaceable(target);
    EXPECT_EQ(entries(dir), before);
    const Status written = write_file_replacing(target, Bytes{4});
    ASSERT_EQ(checked.ok(), written.ok()) << (checked.ok() ? written.error() : checked.error()).to_string();
    if (!checked.ok()) { EXPECT_EQ(checked.error(), written.error()); }
  }
}

// A link under /proc for an open descriptor leads the kernel to the open file itself, which its
// text ("pipe:[N]", "/path (deleted)") may not name: what the kernel reaches decides. A pipe or
// a socket is refused as not a regular file, a deleted file as a target the write cannot name
// (by the text, a file "out (deleted)" would be made), and nothing is made anywhere; a file the
// text does name is replaced. The check gives the write's answer.
TEST_F(ReplaceFile, LinksToOpenDescriptors) {
  const std::string not_regular = "the target exists and is not a regular file";
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  int socket_fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket_fds), 0);
  const std::string deleted_path = dir_ + "/deleted";
  const int deleted = ::open(deleted_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(deleted, 0);
  ASSERT_EQ(::unlink(deleted_path.c_str()), 0);
  const std::string kept_path = dir_ + "/kept";
  const int kept = ::open(kept_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
  ASSERT_GE(kept, 0);
  const std::string fd = "/proc/self/fd/";
  const std::string link_to_pipe = dir_ + "/link-to-pipe";
  ASSERT_EQ(::symlink((fd + std::to_string(pipe_fds[1])).c_str(), link_to_pipe.c_str()), 0);
  const struct {
    std::string target;
    std::string error;  // empty: the write succeeds
  } cases[] = {
      {fd + std::to_string(pipe_fds[1]), not_regular},
      {"/dev/fd/" + std::to_string(pipe_fds[0]), not_regular},
      {link_to_pipe, not_regular},
      {fd + std::to_string(socket_fds[0]), not_regular},
      {fd + std::to_string(deleted), "the target is reached through a link whose text does not name it"},
      {fd + std::to_string(kept), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Status checked = check_file_replaceable(c.target);
    const Status written = write_file_replacing(c.target, Bytes{6, 5});
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error().to_string();
      EXPECT_TRUE(written.ok()) << written.error().to_string();
    } else {
      ASSERT_FALSE(checked.ok());
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(checked.error().message(), c.error);
      EXPECT_EQ(written.error().message(), c.error);
    }
  }
  EXPECT_EQ(read(kept_path), (Bytes{6, 5}));
  EXPECT_EQ(mode_of(kept_path) & 07777, 0640u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"kept", "link-to-pipe"}));
  for (int f : {pipe_fds[0], pipe_fds[1], socket_fds[0], socket_fds[1], deleted, kept}) ::close(f);
}

// A set with a target that would be refused is not written at all; the error names the target.
TEST_F(ReplaceFile, SetWithARefusedTargetWritesNothing) {
  write(dir_ + "/a", "old", 0644);
  ASSERT_EQ(::mkfifo((dir_ + "/c").c_str(), 0666), 0);
  const Bytes bytes = {1, 2};
  const FileContent files[] = {{dir_ + "/a", bytes}, {dir_ + "/b", bytes}, {dir_ + "/c", bytes}};
  const Status st = write_files_replacing(files);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "the target exists and is not a regular file");
  EXPECT_EQ(st.error().context(), std::vector<std::string>{dir_ + "/c"});
  EXPECT_EQ(read(dir_ + "/a"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"a", "c"}));
}

using ReplaceFileDeathTest = ReplaceFile;

// A write of a set that fails after some of its files (here the file-size limit, as a disk that fills) removes
// the files the set had written, also through a link, and leaves the failed and the later
// targets as they were: no new file stands beside old ones.
TEST_F(ReplaceFileDeathTest, FailedWriteOfASetRemovesWhatItWrote) {
  write(dir_ + "/real_b", "old", 0644);
  ASSERT_EQ(::symlink("real_b", (dir_ + "/b").c_str()), 0);
  write(dir_ + "/c", "old", 0644);
  write(dir_ + "/d", "old", 0644);
  const Bytes small(10, 1), large(1 << 20, 2);
  const FileContent files[] = {
      {dir_ + "/a", small}, {dir_ + "/b", small}, {dir_ + "/c", large}, {dir_ + "/d", small}};
  EXPECT_EXIT(
      {
        rlimit limit{};
        ::setrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        const Status st = write_files_replacing(files);
        if (!st.ok()) std::fprintf(stderr, "%s\n", st.error().to_string().c_str());
        ::_exit(st.ok() ? 0 : 1);
      },
      ::testing::ExitedWithCode(1), dir_ + "/c: " + std::strerror(EFBIG));
  EXPECT_EQ(entries(), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_TRUE(S_ISLNK(mode_of(dir_ + "/b")));
  EXPECT_EQ(read(dir_ + "/c"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(read(dir_ + "/d"), (Bytes{'o', 'l', 'd'}));
}

// A writer ended in the middle of its write leaves the target as it was and no temporary file
// beside it: killed by the file-size limit's SIGXFSZ, or ended by SIGTERM (raised when the
// limit is hit), with an unnamed temporary or, where the file system has none, a named one.
TEST_F(ReplaceFileDeathTest, WriterEndedWhileWritingLeavesNoTemporary) {
  const struct {
    const char* name;
    bool named;  // unnamed files refused
    int signal;
  } cases[] = {
      {"unnamed, SIGXFSZ", false, SIGXFSZ},
      {"unnamed, SIGTERM", false, SIGTERM},
      {"named, SIGTERM", true, SIGTERM},
  };
  for (const auto& c : cases) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", existing target" : ", new target"));
      const std::string dir = dir_ + "/" + std::to_string(&c - cases) + (existing ? "-existing" : "-new");
      ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
      const std::string path = dir + "/out";
      if (existing) write(path, "old", 0640);
      EXPECT_EXIT(
          {
            if (c.named && !testing::refuse_unnamed_files()) ::_exit(2);
            rlimit limit{};
            ::setrlimit(RLIMIT_CORE, &limit);
            limit.rlim_cur = limit.rlim_max = 4096;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGTERM, SIG_DFL);
            if (c.signal == SIGTERM)
              ::signal(SIGXFSZ, [](int) { ::raise(SIGTERM); });
            else
              ::signal(SIGXFSZ, SIG_DFL);
            (void)write_file_replacing(path, Bytes(1 << 20, 5));
            ::_exit(0);
          },
          ::testing::KilledBySignal(c.signal), "");
      EXPECT_EQ(entries(dir), existing ? std::vector<std::string>{"out"} : std::vector<std::string>{});
      if (existing) { EXPECT_EQ(read(path), (Bytes{'o', 'l', 'd'})); }
    }
  }
}

// A replaced file keeps its owner and group, so that whoever could read it still can; a writer
// who may not give them to the new file fails and leaves the old one. Under the policy for
// build outputs, a writer who owns the file but is not in its group gives the new file its own
// group instead; another's file is still refused. The check made before the write gives the
// write's answer, also where it is foretold (no unnamed file to try it on), and in a directory
// that passes its group on. Files are given to nobody (65534), so this needs root; each write
// runs in a child, as root or as nobody (in no group but nobody's).
TEST_F(ReplaceFileDeathTest, ReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  constexpr uid_t kNobody = 65534;
  constexpr auto kStrict = OwnershipPolicy::strict;
  constexpr auto kGroupMayChange = OwnershipPolicy::owner_may_change_group;
  const std::string refused = "cannot give the new file the owner and group of the file it replaces: " +
                              std::string(std::strerror(EPERM));
  const struct {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool as_nobody;
    bool named;  // unnamed files refused
    std::string error;  // empty: the write succeeds
    OwnershipPolicy policy = kStrict;
    std::optional<gid_t> gid_after = std::nullopt;  // the new group, where the write changes it
    bool as_set = false;  // written through the set's calls
    bool setgid_dir = false;  // the directory (root's group) passes its group to new files
  } cases[] = {
      {"root over nobody's file", kNobody, kNobody, 0640, false, false, ""},
      {"root over nobody's file, named", kNobody, kNobody, 0640, false, true, ""},
      {"root over a file of group nobody", 0, kNobody, 0640, false, false, ""},
      {"nobody over its own file", kNobody, kNobody, 0644, true, false, ""},
      {"nobody over root's writable file", 0, 0, 0666, true, false, refused},
      {"nobody over root's writable file, named", 0, 0, 0666, true, true, refused},
      {"nobody over its own file of group root", kNobody, 0, 0640, true, false, refused},
      {"nobody over its own file of group root, named", kNobody, 0, 0640, true, true, refused},
      {"nobody over its own file of group root, as a set", kNobody, 0, 0640, true, false, refused, kStrict,
       std::nullopt, true},
      {"nobody over its own file of group root, group may change", kNobody, 0, 0750, true, false, "",
       kGroupMayChange, kNobody},
      {"nobody over its own file of group root, group may change, named", kNobody, 0, 0750, true, true, "",
       kGroupMayChange, kNobody},
      {"nobody over its own file of group root, group may change, as a set", kNobody, 0, 0750, true, false, "",
       kGroupMayChange, kNobody, true},
      {"nobody over root's writable file, group may change", 0, 0, 0666, true, false, refused, kGroupMayChange},
      {"nobody over root's writable file, group may change, named", 0, 0, 0666, true, true, refused,
       kGroupMayChange},
      {"nobody over its own file of group root in a directory of group root", kNobody, 0, 0640, true, false, "",
       kStrict, std::nullopt, false, true},
      {"nobody over its own file of group root in a directory of group root, named", kNobody, 0, 0640, true, true,
       "", kStrict, std::nullopt, false, true},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dir_ + "/" + std::to_string(&c - cases);
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.setgid_dir ? 02777 : 0777), 0);
    const std::string path = dir + "/out";
    write(path, "old", c.mode);
    ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
    // The check and the write, in the child; the exit status tells whether the write succeeded.
    const auto check_and_write = [&] {
      const Bytes bytes = {1, 2};
      const FileContent files[] = {{path, bytes}};
      const std::string paths[] = {path};
      const Status checked =
          c.as_set ? check_files_replaceable(paths, c.policy) : check_file_replaceable(path, c.policy);
      const Status st =
          c.as_set ? write_files_replacing(files, c.policy) : write_file_replacing(path, bytes, c.policy);
      if (checked.ok() != st.ok() || (!st.ok() && checked.error().message() != st.error().message())) {
        std::fprintf(stderr, "the check (%s) disagrees with the write\n",
                     checked.ok() ? "passed" : checked.error().to_string().c_str());
        ::_exit(4);
      }
      if (!st.ok()) std::fprintf(stderr, "%s\n", st.error().message().c_str());
      ::_exit(st.ok() ? 0 : 1);
    };
    EXPECT_EXIT(
        {
          if (c.named && !testing::refuse_unnamed_files()) ::_exit(2);
          if (c.as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
          check_and_write();
        },
        ::testing::ExitedWithCode(c.error.empty() ? 0 : 1), c.error);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.error.empty() ? c.gid_after.value_or(c.gid) : c.gid);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(read(path), (c.error.empty() ? Bytes{1, 2} : Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out"});
  }
}

// Where the file system has no unnamed files, a named temporary file serves, with the same
// results: content, kept permission bits, nothing left beside the target.
TEST_F(ReplaceFileDeathTest, NamedTemporaryWhereUnnamedFilesAreMissing) {
  write(dir_ + "/out", "old", 0640);
  EXPECT_EXIT(
      {
        if (!testing::refuse_unnamed_files()) ::_exit(2);
        if (open_unnamed_file(dir_, O_WRONLY, 0666) >= 0 || errno != EOPNOTSUPP) ::_exit(3);
        const Bytes replaced(2, 1);
        const bool ok = write_file_replacing(dir_ + "/out", replaced).ok() &&
                        write_file_replacing(dir_ + "/new", Bytes(1, 3)).ok();
        ::_exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read(dir_ + "/out"), Bytes(2, 1));
  EXPECT_EQ(mode_of(dir_ + "/out") & 07777, 0640u);
  EXPECT_EQ(read(dir_ + "/new"), Bytes{3});
  EXPECT_EQ(entries(), (std::vector<std::string>{"new", "out"}));
}

}  // namespace
}  // namespace ornix

#include "zkvm/host/api/server_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <optional>
#include <thread>
#include <utility>

#include "common/utf8.h"
#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/peer_process.h"
#include "zkvm/host/api/running_time_limit.h"

namespace ornix {
namespace {

// What the accept thread hands over: at most one stream, or why none can be told apart, then
// the end of the sender.
struct AcceptChannel {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<int> stream;
  std::optional<Error> failure;
  bool sender_closed = false;
  std::atomic<bool> abandoned{false};
};

// Accepts connections until one comes from the started server (or its descendants) and
// hands that one over. Any other local process that connects first is dropped unheard: it
// must not receive the hello, the request or the guest's input.
void accept_one_connection(std::shared_ptr<AcceptChannel> ch, int listener, pid_t server) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ch->abandoned.load()) {
      ::close(fd);
      break;
    }
    auto held = peer_held_by_process_tree(fd, server);
    if (held && !*held) {
      ::close(fd);
      continue;
    }
    std::lock_guard<std::mutex> lock(ch->mu);
    if (held) {
      ch->stream = fd;
    } else {
      // No peer can be told apart (the TCP tables cannot be read): give up now, not at the limit.
      ::close(fd);
      ch->failure = std::move(held).error();
    }
    break;
  }
  ::close(listener);
  {
    std::lock_guard<std::mutex> lock(ch->mu);
    ch->sender_closed = true;
  }
  ch->cv.notify_all();
}

}  // namespace

ServerConnection::~ServerConnection() {
  // The server sees its connection end first; the child's record then ends it if it runs on.
  if (stream_ >= 0) ::close(stream_);
}

Result<int> ServerConnection::close() {
  ORNIX_ASSIGN_OR_RETURN(std::optional<int> code, child_.wait_for(kServerExitTimeout));
  if (code) return *code;
  child_.terminate();
  return 0;  // ended by a signal
}

std::string server_launch_error_text(const std::string& path) {
  return "Could not launch zkvm: \"" + utf8_lossy(path) + "\". \n\n            Use `oxup install oxvm` to install the latest zkvm.";
}

Result<std::unique_ptr<ServerProcessConnector>> ServerProcessConnector::create(std::string server_path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return os_error(errno);
  const int one = 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
    const int err = errno;
    ::close(fd);
    return os_error(err);
  }
  return std::unique_ptr<ServerProcessConnector>(new ServerProcessConnector(std::move(server_path), fd));
}

ServerProcessConnector::~ServerProcessConnector() { ::close(listener_); }

Result<SharedConnection> ServerProcessConnector::connect() {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return os_error(errno);
  const unsigned port = ntohs(addr.sin_port);

  auto child = ChildProcess::spawn(path_, {"--port", std::to_string(port)});
  if (!child) return io_error_with_context(std::move(child).error(), server_launch_error_text(path_));

  auto ch = std::make_shared<AcceptChannel>();
  const int dup_listener = ::fcntl(listener_, F_DUPFD_CLOEXEC, 0);
  if (dup_listener < 0) return os_error(errno);  // the child is ended with its record
  std::thread accept_thread(accept_one_connection, ch, dup_listener, child->pid());

  // The wait is cut into slices, so that time this process was stopped does not count.
  // Between slices the child is looked at too: a server that has ended before it connected is
  // reported then, not at the limit.
  RunningTimeLimit limit(kServerAcceptTimeout);
  std::optional<int> stream;
  std::optional<int> ended;
  bool timed_out = false;
  {
    std::unique_lock<std::mutex> lock(ch->mu);
    const auto handed_over = [&] { return ch->stream.has_value() || ch->sender_closed; };
    while (!handed_over() && !limit.expired()) {
      ch->cv.wait_for(lock, limit.begin_slice());
      if (handed_over()) break;
      lock.unlock();
      auto code = child->wait_for(std::chrono::milliseconds{0});
      lock.lock();
      if (!code || *code) {
        ended = code ? **code : -1;
        break;
      }
    }
    timed_out = !handed_over() && !ended;
    if (ch->stream) stream = std::exchange(ch->stream, std::nullopt);
  }
  if (stream) {
    accept_thread.detach();
    return std::make_shared<SharedConnectionState>(std::make_unique<ServerConnection>(std::move(*child), *stream));
  }

  // Give up: wake the accept thread with a connection of our own, then wait for its end.
  ch->abandoned.store(true);
  if (const int wake = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); wake >= 0) {
    (void)::connect(wake, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(wake);
  }
  accept_thread.join();  // the child is ended with its record on return
  {
    // A server connection accepted just before the flag was set is closed with the channel.
    std::lock_guard<std::mutex> lock(ch->mu);
    if (ch->stream) ::close(*ch->stream);
    if (ch->failure) return std::move(*ch->failure);
  }
  if (ended)
    return Error(*ended >= 0 ? "the server ended (exit status " + std::to_string(*ended) + ") before it connected"
                             : "the server ended before it connected");
  return Error(timed_out ? "timed out waiting on channel" : "channel is empty and sending half is closed");
}

}  // namespace ornix

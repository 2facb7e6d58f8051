// Starting one server child and taking its connection: the child is started with "--port P"
// and must connect to the client's loopback listener within 10 seconds of running time (time
// this process was stopped, with its job, does not count: running_time_limit.h). The accepted
// connection and the child are then held together, shared under one mutex.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "common/error.h"
#include "zkvm/host/api/child_process.h"

namespace ornix {

inline constexpr std::chrono::seconds kServerAcceptTimeout{10};

// A started server and its accepted TCP stream. Released without `close`, it closes the stream
// and ends a server that still runs.
class ServerConnection {
 public:
  ServerConnection(ChildProcess child, int stream) : child_(std::move(child)), stream_(stream) {}
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  int stream() const { return stream_; }
  // Waits for the server to end: its exit status, 0 after a signal. A server still running
  // kServerExitTimeout after its last message is ended, and counts as ended by a signal.
  Result<int> close();

 private:
  ChildProcess child_;
  int stream_;
};

// The connection under its lock. The lock breaks when a holder unwinds while holding it;
// every later use then fails with "Failed to lock connection mutex".
class SharedConnectionState {
 public:
  explicit SharedConnectionState(std::unique_ptr<ServerConnection> c) : connection_(std::move(c)) {}

  class Guard {
   public:
    explicit Guard(SharedConnectionState& s) : s_(s), lock_(s.mu_), exceptions_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) s_.broken_ = true;
    }
    ServerConnection& operator*() const { return *s_.connection_; }
    ServerConnection* operator->() const { return s_.connection_.get(); }

   private:
    SharedConnectionState& s_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
  };

  // The locked connection, or "Failed to lock connection mutex".
  template <typename F>
  auto with_lock(F&& f) -> decltype(f(std::declval<ServerConnection&>())) {
    Guard g(*this);
    if (broken_) return Error("Failed to lock connection mutex");
    return f(*g);
  }

 private:
  std::mutex mu_;
  bool broken_ = false;
  std::unique_ptr<ServerConnection> connection_;
};
using SharedConnection = std::shared_ptr<SharedConnectionState>;

class ServerConnector {
 public:
  virtual ~ServerConnector() = default;
  virtual Result<SharedConnection> connect() = 0;
};

// Owns the loopback listener (127.0.0.1, a port the system picks, close-on-exec).
class ServerProcessConnector final : public ServerConnector {
 public:
  static Result<std::unique_ptr<ServerProcessConnector>> create(std::string server_path);
  ~ServerProcessConnector() override;
  // Starts the server with "--port P" and accepts its connection on a thread of its own; only
  // a connection from the started server counts, any other is dropped. "timed out waiting on
  // channel" after 10 seconds, "channel is empty and sending half is closed" when the accept
  // fails, and at once the peer check's error when no peer can be checked (the TCP tables
  // cannot be read). On failure the child is ended.
  Result<SharedConnection> connect() override;

 private:
  ServerProcessConnector(std::string path, int listener) : path_(std::move(path)), listener_(listener) {}
  std::string path_;
  int listener_;
};

// The launch failure text of a server that cannot be started.
std::string server_launch_error_text(const std::string& path);

}  // namespace ornix

#include "zkvm/host/client/tests/fake_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace ornix::vantor_fake {

namespace {

// Only ASCII letters are folded, so tests can look headers up by lower-case name whatever case the
// client sent.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string replace_base(std::string body, const std::string& base) {
  const std::string key = "{base}";
  for (size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + base.size()))
    body.replace(at, key.size(), base);
  return body;
}

// rfind from position 0 can only match at index 0, so this is a prefix test.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// The steps run in order: create the server, install the handlers, bind, start the thread, then
// spin until it is running, so base() is set and requests cannot arrive before listen.
FakeService::FakeService(std::optional<Tls> tls) {
  if (tls)
    server_ = std::make_unique<httplib::SSLServer>(tls->cert_file.c_str(), tls->key_file.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  // For the TLS server this is false when the certificate or key files fail to load.
  if (!server_->is_valid()) throw std::runtime_error("fake service: server not valid (certificate files?)");
  // Header names are lower-cased into a map, so a repeated header keeps its last value.
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r{req.method, req.path, {}, req.body};
    for (const auto& [name, value] : req.headers) r.headers[lower(name)] = value;
    const CannedReply reply = answer(r);
    res.status = reply.status;
    // A 204 reply is sent without any body or content type.
    if (reply.status != 204) res.set_content(reply.body, "application/octet-stream");
  };
  // The ".*" pattern matches every path, so all routing, including the 404 for unknown routes,
  // happens in answer().
  server_->Get(".*", handle);
  server_->Put(".*", handle);
  server_->Post(".*", handle);
  // Binding to port 0 lets the kernel choose; a result of zero or below means no port.
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("fake service: no port on 127.0.0.1");
  base_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
  // listen_after_bind blocks on this thread until stop() is called from the destructor.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

// stop() must come first; otherwise join() would wait forever on the listening thread.
FakeService::~FakeService() {
  server_->stop();
  thread_.join();
}

std::string FakeService::base() const { return base_; }

void FakeService::hold_image(bool held) {
  std::lock_guard lock(mu_);
  image_held_ = held;
}

// Resetting the counter makes a new script start at its first body.
void FakeService::script_session_statuses(std::vector<std::string> bodies) {
  std::lock_guard lock(mu_);
  session_script_ = std::move(bodies);
  session_served_ = 0;
}

void FakeService::script_snark_statuses(std::vector<std::string> bodies) {
  std::lock_guard lock(mu_);
  snark_script_ = std::move(bodies);
  snark_served_ = 0;
}

void FakeService::set_download(const std::string& name, std::string bytes, int status) {
  std::lock_guard lock(mu_);
  // Setting the same name again replaces the earlier reply.
  downloads_[name] = CannedReply{status, std::move(bytes)};
}

void FakeService::override_route(const std::string& prefix, CannedReply reply) {
  std::lock_guard lock(mu_);
  // Overrides are checked in insertion order, and the first matching prefix wins.
  overrides_.emplace_back(prefix, std::move(reply));
}

// Returns a copy taken under the lock, so the caller can read it while the server thread keeps
// appending.
std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

// requests() takes the lock itself; the lines are then built from its copy with no lock held.
std::vector<std::string> FakeService::request_lines() const {
  std::vector<std::string> lines;
  for (const auto& r : requests()) lines.push_back(r.method + " " + r.path);
  return lines;
}

std::map<std::string, std::string> FakeService::uploads() const {
  std::lock_guard lock(mu_);
  return uploads_;
}

// Called from answer() with mu_ already held. With an empty script the reply is RUNNING. The index
// is clamped to the last body: with two bodies, calls 1, 2 and 3 serve bodies 0, 1 and 1.
std::string FakeService::next_status(std::vector<std::string>& script, size_t& served) {
  if (script.empty()) return R"({"status":"RUNNING"})";
  const size_t i = std::min(served, script.size() - 1);
  ++served;
  return replace_base(script[i], base_);
}

// The request is recorded before any matching, so overridden and 404 requests appear in requests()
// too.
CannedReply FakeService::answer(const RecordedRequest& r) {
  std::lock_guard lock(mu_);
  requests_.push_back(r);
  const std::string line = r.method + " " + r.path;
  for (const auto& [prefix, reply] : overrides_)
    if (starts_with(line, prefix)) return CannedReply{reply.status, replace_base(reply.body, base_)};
  auto json_url = [&](const std::string& name) { return "\"" + base_ + "/put/" + name + "\""; };
  if (r.method == "GET" && starts_with(r.path, "/images/upload/")) {
    if (image_held_) return {204, ""};
    // 15 is the length of "/images/upload/", so the id "ab12" yields the upload url
    // "<base>/put/image-ab12".
    return {200, "{\"url\":" + json_url("image-" + r.path.substr(15)) + "}"};
  }
  if (r.method == "GET" && (r.path == "/inputs/upload" || r.path == "/receipts/upload")) {
    // The counter is shared by inputs and receipts, so a first input gives "input-1" and a
    // following receipt gives "receipt-2". The uuid equals the PUT name, so the upload is stored
    // under the id the client later uses.
    const std::string name = (r.path == "/inputs/upload" ? "input-" : "receipt-") + std::to_string(++uploads_requested_);
    return {200, "{\"url\":" + json_url(name) + ",\"uuid\":\"" + name + "\"}"};
  }
  if (r.method == "PUT" && starts_with(r.path, "/put/")) {
    // 5 strips "/put/"; a second PUT to the same name overwrites the stored body.
    uploads_[r.path.substr(5)] = r.body;
    return {200, ""};
  }
  if (r.method == "POST" && r.path == "/sessions/create") return {200, R"({"uuid":"session-1"})"};
  if (r.method == "GET" && starts_with(r.path, "/sessions/status/"))
    return {200, next_status(session_script_, session_served_)};
  if (r.method == "POST" && r.path == "/snark/create") return {200, R"({"uuid":"snark-1"})"};
  if (r.method == "GET" && starts_with(r.path, "/snark/status/"))
    return {200, next_status(snark_script_, snark_served_)};
  if (r.method == "GET" && starts_with(r.path, "/download/")) {
    // 10 strips "/download/"; an unknown name falls through to the 404 below.
    if (auto it = downloads_.find(r.path.substr(10)); it != downloads_.end()) return it->second;
  }
  return {404, "no such route: " + line};
}

// The socket binds port 0 and listens with a backlog of 16 but never calls accept, so connections
// complete in the kernel and no reply byte is ever sent; getsockname then reads back the port the
// kernel chose.
SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  // The `||` chain short-circuits, so bind is not attempted on a bad descriptor.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
    throw std::runtime_error("silent listener: no socket on 127.0.0.1");
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() { ::close(fd_); }

std::string SilentListener::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

// mkdtemp fills in the XXXXXX in place and creates the directory; the path is single-quoted for
// the shell.
TestCertificates::TestCertificates() {
  char tmpl[] = "/tmp/ornix-test-ca-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("test certificates: no temporary directory");
  dir_ = tmpl;
  ca_ = dir_ + "/ca.pem";
  const std::string d = "'" + dir_ + "'";
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const std::string script =
      "set -e; cd " + d + "; "
      "openssl req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj /CN=ornix-test-ca "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign; "
      "for host in loopback:IP:127.0.0.1 other:DNS:other.example; do "
      "name=${host%%:*}; san=${host#*:}; "
      "openssl req " + ec + " -keyout $name.key -out $name.csr -subj /CN=ornix-test-$name; "
      "printf 'subjectAltName=%s\\n' \"$san\" > $name.ext; "
      "openssl x509 -req -in $name.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $name.pem -days 2 "
      "-extfile $name.ext; done";
  {
    std::FILE* f = std::fopen((dir_ + "/make.sh").c_str(), "w");
    if (f == nullptr) throw std::runtime_error("test certificates: cannot write the script");
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  // openssl output goes to openssl.log in the directory. On failure the constructor throws, so the
  // destructor does not run and the directory is left in place to inspect.
  const std::string command = "sh " + d + "/make.sh >" + d + "/openssl.log 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("test certificates: openssl failed, see " + dir_);
}

TestCertificates::~TestCertificates() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace ornix::vantor_fake

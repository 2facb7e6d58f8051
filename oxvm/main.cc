// oxvm: the server executable of the "ipc" and "actor" prover kinds.
//   oxvm --version          prints "oxvm <version>"
//   oxvm --port P           serves one request of the client listening on 127.0.0.1:P
//   oxvm --rpc [--num-gpus N]  serves binary requests on the socket that is standard input
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "groth16/src/prove/builtin_groth16_stage.h"
#include "oxvm/ipc_server.h"
#include "oxvm/rpc_server.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: oxvm --version | --port <port> | --rpc [--num-gpus <n>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  ornix::groth16::install_builtin_groth16_stage();
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("oxvm %s\n", ornix::oxvm::kServerVersion);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--port") {
    char* end = nullptr;
    const unsigned long port = std::strtoul(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || port == 0 || port > 65535) return usage();
    return ornix::oxvm::serve_port(static_cast<uint16_t>(port));
  }
  if (argc >= 2 && std::string(argv[1]) == "--rpc") {
    // The device count is accepted for the client's command line; this server proves on the CPU.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--num-gpus")) return usage();
    return ornix::oxvm::serve_rpc(0);
  }
  return usage();
}

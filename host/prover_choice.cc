#include "host/prover_choice.h"

#include <cstdlib>
#include <string>

#include "common/utf8.h"
#include "common/fatal.h"
#include "zkvm/host/api/server_path.h"
#include "zkvm/host/client/prove/local_prover.h"
#include "zkvm/host/client/prove/rpc_server_prover.h"
#include "zkvm/host/client/prove/server_process_prover.h"
#include "zkvm/host/client/prove/vantor/vantor_prover.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

namespace {

// Lower-cases ASCII letters only: no other character lower-cases to a letter of the kind names.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "ipc" starts a server per call; "actor" starts one now, for the prover's lifetime. Not
// finding or not starting the server is a fatal stop.
ProverHandle make_server_prover(const std::string& name) {
  auto path = get_server_path();
  if (!path) fatal(path.error().to_string());
  if (name == "ipc") return std::make_shared<ServerProcessProver>("ipc", *path);
  auto prover = RpcServerProver::launch(*path);
  if (!prover) fatal(prover.error().to_string());
  return *prover;
}

}  // namespace

ProverHandle choose_prover() {
  if (auto kind = utf8_env("ORNIX_PROVER"); kind && !kind->empty()) {
    const std::string name = ascii_lower(*kind);
    if (name == "local") return std::make_shared<InProcessProver>("local");
    if (name == "vantor") return std::make_shared<VantorProver>("vantor");
    if (name == "ipc" || name == "actor") return make_server_prover(name);
    fatal("not implemented: Unsupported prover: " + *kind);
  }
  if (is_dev_mode()) return std::make_shared<InProcessProver>("local");
  if (utf8_env("VANTOR_API_URL") && utf8_env("VANTOR_API_KEY"))
    return std::make_shared<VantorProver>("vantor");
  return std::make_shared<InProcessProver>("local");
}

}  // namespace ornix

/*
 * Serves one host-side I/O request by the index of its variant: descriptor reads and writes, named
 * slice channels, trace events and Keccak prove requests. Each handler returns the reply bytes,
 * which are empty for anything but reads and slice channels, or an error. It also converts trace
 * events and Keccak requests to and from their message forms, where each Keccak state is 25 64-bit
 * lanes flattened to 200 bytes, each lane little-endian.
 */
#include "zkvm/host/api/io_callbacks.h"

#include <algorithm>

#include "zkvm/host/protos/claim_convert.h"

namespace ornix {
namespace {

Result<std::vector<uint8_t>> serve_posix(const ExecutorEnv& env, pb::PosixIo io) {
  // A missing command is refused before its kind is looked at.
  if (!io.cmd) return malformed_error("OnIoRequest.Posix.cmd");
  switch (io.cmd->kind.index()) {
    case 1: {
      // The count is capped, so a request for 5 MiB allocates 1 MiB and is answered as a short
      // read.
      std::vector<uint8_t> buf(std::min(std::get<1>(io.cmd->kind), kMaxCallbackReadBytes));
      const auto table = env.posix_io.borrow();
      const auto it = table->read_fds.find(io.fd);
      if (it == table->read_fds.end()) return Error("Bad read file descriptor " + std::to_string(io.fd));
      ORNIX_ASSIGN_OR_RETURN(size_t n, it->second.borrow_mut()->read(buf));
      // Taking the smaller value keeps a reader that reports more than the buffer from growing the
      // reply; n = 0 gives an empty reply.
      buf.resize(std::min(n, buf.size()));
      return buf;
    }
    case 2: {
      const auto table = env.posix_io.borrow();
      const auto it = table->write_fds.find(io.fd);
      if (it == table->write_fds.end()) return Error("Bad write file descriptor " + std::to_string(io.fd));
      // The whole payload is written or the error is returned, and a successful write is answered
      // with no bytes.
      ORNIX_TRY(it->second.borrow_mut()->write_all(std::get<2>(io.cmd->kind)));
      return std::vector<uint8_t>{};
    }
    default: return malformed_error("OnIoRequest.Posix.cmd.kind");
  }
}

Result<std::vector<uint8_t>> serve_slice(const ExecutorEnv& env, pb::SliceIo io) {
  const auto table = env.slice_io.borrow();
  const auto it = table->channels.find(io.name);
  if (it == table->channels.end()) return Error("Unknown I/O channel name: " + io.name);
  // The channel receives its own name along with the guest's bytes, and whatever it returns is the
  // reply.
  return it->second.borrow_mut()->handle_io(io.name, io.from_guest);
}

Result<std::vector<uint8_t>> serve_trace(const ExecutorEnv& env, pb::TraceEvent event) {
  // With no trace sinks, the event is acknowledged without being decoded.
  if (env.trace.empty()) return std::vector<uint8_t>{};
  ORNIX_ASSIGN_OR_RETURN(rv32im::TraceEvent e, trace_event_from_pb(std::move(event)));
  ORNIX_TRY(rv32im::emit_trace_event(env.trace, e));
  return std::vector<uint8_t>{};
}

Result<std::vector<uint8_t>> serve_coprocessor(const ExecutorEnv& env, pb::CoprocessorRequest request) {
  // Only the ProveKeccak alternative, index 1, is served.
  if (request.kind.index() != 1) return malformed_error("OnCoprocessorRequest.kind");
  // The request is decoded before the coprocessor is checked, so a malformed payload is reported
  // first.
  ORNIX_ASSIGN_OR_RETURN(ProveKeccakRequest keccak, keccak_request_from_pb(std::move(std::get<1>(request.kind))));
  if (!env.coprocessor) return malformed_error("OnCoprocessorRequest.ProveKeccak.coprocessor");
  ORNIX_TRY(env.coprocessor.borrow_mut()->prove_keccak(keccak));
  return std::vector<uint8_t>{};
}

}  // namespace

Result<std::vector<uint8_t>> handle_io_request(const ExecutorEnv& env, pb::OnIoRequest request) {
  // Index 0 and any unknown index fall to the default case and are answered as malformed.
  switch (request.kind.index()) {
    case 1: return serve_posix(env, std::move(std::get<1>(request.kind)));
    case 2: return serve_slice(env, std::move(std::get<2>(request.kind)));
    case 3: return serve_trace(env, std::move(std::get<3>(request.kind)));
    case 4: return serve_coprocessor(env, std::move(std::get<4>(request.kind)));
    default: return malformed_error("OnIoRequest.kind");
  }
}

pb::TraceEvent trace_event_to_pb(const rv32im::TraceEvent& event) {
  pb::TraceEvent m;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        // The final else takes PageOut and any other alternative of the event variant.
        if constexpr (std::is_same_v<E, rv32im::InstructionStart>)
          m.kind.emplace<1>(pb::InstructionStart{e.cycle, e.pc, e.insn});
        else if constexpr (std::is_same_v<E, rv32im::RegisterSet>)
          m.kind.emplace<2>(pb::RegisterSet{e.idx, e.value});
        else if constexpr (std::is_same_v<E, rv32im::MemorySet>)
          m.kind.emplace<3>(pb::MemorySet{e.addr, 0, e.region});
        else if constexpr (std::is_same_v<E, rv32im::PageIn>)
          m.kind.emplace<4>(pb::PageIn{e.cycles});
        else
          m.kind.emplace<5>(pb::PageOut{e.cycles});
      },
      event);
  return m;
}

Result<rv32im::TraceEvent> trace_event_from_pb(pb::TraceEvent m) {
  switch (m.kind.index()) {
    case 1: {
      const auto& e = std::get<1>(m.kind);
      return rv32im::TraceEvent{rv32im::InstructionStart{e.cycle, e.pc, e.insn}};
    }
    case 2: return rv32im::TraceEvent{rv32im::RegisterSet{std::get<2>(m.kind).idx, std::get<2>(m.kind).value}};
    case 3: {
      auto& e = std::get<3>(m.kind);
      return rv32im::TraceEvent{rv32im::MemorySet{e.addr, std::move(e.region)}};
    }
    case 4: return rv32im::TraceEvent{rv32im::PageIn{std::get<4>(m.kind).cycles}};
    case 5: return rv32im::TraceEvent{rv32im::PageOut{std::get<5>(m.kind).cycles}};
    // An unset or unknown kind cannot become an event.
    default: return malformed_error("TraceEvent.kind");
  }
}

pb::ProveKeccakRequest keccak_request_to_pb(const ProveKeccakRequest& r) {
  pb::ProveKeccakRequest m;
  m.claim_digest = digest_to_pb(r.claim_digest);
  m.po2 = static_cast<uint32_t>(r.po2);
  m.control_root = digest_to_pb(r.control_root);
  // Each state takes 25 lanes of 8 bytes, which is 200 bytes.
  m.input.reserve(200 * r.inputs.size());
  for (const KeccakState& s : r.inputs)
    for (uint64_t lane : s)
      for (int i = 0; i < 8; ++i) m.input.push_back(static_cast<uint8_t>(lane >> (8 * i)));
  return m;
}

Result<ProveKeccakRequest> keccak_request_from_pb(pb::ProveKeccakRequest m) {
  // The length is checked before anything else, so 400 bytes make two states and 300 bytes are an
  // error.
  if (m.input.size() % 200 != 0) return Error("Input length must be a multiple of KeccakState size");
  ProveKeccakRequest r;
  if (!m.claim_digest) return malformed_error("ProveKeccakRequest.claim_digest");
  ORNIX_ASSIGN_OR_RETURN(r.claim_digest, digest_from_pb(std::move(*m.claim_digest)));
  if (!m.control_root) return malformed_error("ProveKeccakRequest.control_root");
  ORNIX_ASSIGN_OR_RETURN(r.control_root, digest_from_pb(std::move(*m.control_root)));
  // The value is copied without any range check.
  r.po2 = m.po2;
  r.inputs.resize(m.input.size() / 200);
  for (size_t s = 0; s < r.inputs.size(); ++s)
    for (size_t lane = 0; lane < 25; ++lane) {
      uint64_t v = 0;
      // This is the inverse of the packing in keccak_request_to_pb. For state 1, lane 2, the bytes
      // start at offset 200 + 16 = 216.
      for (size_t i = 0; i < 8; ++i) v |= uint64_t(m.input[200 * s + 8 * lane + i]) << (8 * i);
      r.inputs[s][lane] = v;
    }
  return r;
}

}  // namespace ornix

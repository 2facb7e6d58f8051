/*
 * Keeps one process-wide stage pointer, null until installed; the release store and acquire load
 * publish it across threads.
 */
#include "zkvm/host/server/prove/groth16_stage.h"

#include <atomic>

namespace ornix {

namespace {
std::atomic<Groth16Stage> g_stage{nullptr};
}  // namespace

void install_groth16_stage(Groth16Stage stage) { g_stage.store(stage, std::memory_order_release); }
Groth16Stage installed_groth16_stage() { return g_stage.load(std::memory_order_acquire); }

}  // namespace ornix

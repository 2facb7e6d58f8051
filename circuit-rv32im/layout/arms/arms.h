// Layout descriptions of the Top step and of its thirteen major arms.
#pragma once

#include "circuit-rv32im/layout/builder/node.h"

namespace ornix::rv32im::layout {

// The whole Top layout: its head entries 0 to 44, then the arms in selector order.
Node top_description();

Node misc0_arm();
Node misc1_arm();
Node misc2_arm();
Node mul0_arm();
Node div0_arm();
Node mem0_arm();
Node mem1_arm();
Node control0_arm();
Node ecall0_arm();
Node poseidon0_arm();
Node poseidon1_arm();
Node sha0_arm();
Node bigint0_arm();

}  // namespace ornix::rv32im::layout

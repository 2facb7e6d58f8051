// The pprof encoding of a profile: one uncompressed Profile message in the Protocol Buffers
// wire format, fields in ascending order, defaults left out.
#pragma once

#include <cstdint>
#include <vector>

#include "zkvm/host/server/exec/profiler/profile_record.h"

namespace ornix::profiler {

// The exact encoded size of the profile.
size_t pprof_encoded_size(const PprofProfile& profile);

// Encodes the profile into one buffer allocated once at its exact size.
std::vector<uint8_t> encode_pprof(const PprofProfile& profile);

}  // namespace ornix::profiler

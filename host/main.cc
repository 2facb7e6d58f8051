// The process start: valid standard streams, SIGPIPE ignored, the stack-overflow guard, the
// out-of-memory handler, the local prover's Groth16 stage, then the command line.
#include "groth16/src/prove/builtin_groth16_stage.h"
#include "host/host_main.h"
#include "host/process_start.h"

int main(int argc, char** argv) {
  ornix::make_standard_streams_valid();
  ornix::install_stack_overflow_guard();
  ornix::install_out_of_memory_handler();
  ornix::groth16::install_builtin_groth16_stage();
  return ornix::host_main(argc, argv);
}

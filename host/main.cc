// The process start: valid standard streams, SIGPIPE ignored, the stack-overflow guard, the
// out-of-memory handler, then the command line.
#include "host/host_main.h"
#include "host/process_start.h"

int main(int argc, char** argv) {
  ornix::make_standard_streams_valid();
  ornix::install_stack_overflow_guard();
  ornix::install_out_of_memory_handler();
  return ornix::host_main(argc, argv);
}

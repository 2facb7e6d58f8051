// A small rv32im program for the profiler's tests: main inlines fx_mix_pair, which inlines
// fx_mix twice; fx_leaf stays a function of its own. The "@" comments mark the lines the
// tests look for.
#include "inc/fixture_math.h"

volatile unsigned fx_sink;

__attribute__((noinline)) unsigned fx_leaf(unsigned x) {  // @leaf-entry
  return x * 3u + fx_sink;  // @leaf-body
}

int main(void) {  // @main-entry
  unsigned acc = fx_sink;
  acc += fx_mix_pair(acc);  // @pair-call
  fx_sink = fx_leaf(acc);
  return 0;
}

void _start(void) {  // @start-entry
  main();  // @main-call
  for (;;) {
  }
}

// The user side of the kernel's ecalls.
#pragma once

#include <stdint.h>

#include "sha256.h"

#define ORNIX_SYSCALL(name) "ornix_zkvm_platform::syscall::nr::" name

enum {
  kEcallHalt = 0,
  kEcallSyscall = 1,
  kEcallSha = 2,
};

// A software syscall: returns the first reply word, stores the second in *reply1.
static inline uint32_t sys_call(const char* name, uint32_t* buf, uint32_t buf_words, uint32_t a3,
                                uint32_t a4, uint32_t a5, uint32_t* reply1) {
  register uint32_t t0 __asm__("t0") = kEcallSyscall;
  register uint32_t r0 __asm__("a0") = (uint32_t)buf;
  register uint32_t r1 __asm__("a1") = buf_words;
  register uint32_t r2 __asm__("a2") = (uint32_t)name;
  register uint32_t r3 __asm__("a3") = a3;
  register uint32_t r4 __asm__("a4") = a4;
  register uint32_t r5 __asm__("a5") = a5;
  __asm__ volatile("ecall"
                   : "+r"(r0), "+r"(r1)
                   : "r"(t0), "r"(r2), "r"(r3), "r"(r4), "r"(r5)
                   : "memory");
  if (reply1) *reply1 = r1;
  return r0;
}

// Reads up to 4 * words bytes of descriptor fd into buf; returns the bytes delivered.
static inline uint32_t sys_read(uint32_t fd, uint32_t* buf, uint32_t words) {
  return sys_call(ORNIX_SYSCALL("SYS_READ"), buf, words, fd, 4 * words, 0, 0);
}

static inline void sys_write(uint32_t fd, const void* data, uint32_t len) {
  sys_call(ORNIX_SYSCALL("SYS_WRITE"), 0, 0, fd, (uint32_t)data, len, 0);
}

static inline uint32_t text_length(const char* s) {
  uint32_t n = 0;
  while (s[n]) ++n;
  return n;
}

__attribute__((noreturn)) static inline void sys_panic_text(const char* msg) {
  sys_call(ORNIX_SYSCALL("SYS_PANIC"), 0, 0, (uint32_t)msg, text_length(msg), 0, 0);
  for (;;) {
  }
}

__attribute__((noreturn)) static inline void sys_halt(uint32_t halt_word, const Sha256Digest* output) {
  register uint32_t t0 __asm__("t0") = kEcallHalt;
  register uint32_t r0 __asm__("a0") = halt_word;
  register uint32_t r1 __asm__("a1") = (uint32_t)output;
  __asm__ volatile("ecall" : : "r"(t0), "r"(r0), "r"(r1) : "memory");
  for (;;) {
  }
}

// One accelerator call: compresses `blocks` 64-byte blocks of data from state `in` into `out`.
// States hold the chaining words most significant byte first (the digest byte order).
static inline void sys_sha_compress(const Sha256Digest* in, Sha256Digest* out, const void* data,
                                    uint32_t blocks) {
  register uint32_t t0 __asm__("t0") = kEcallSha;
  register uint32_t r0 __asm__("a0") = (uint32_t)in;
  register uint32_t r1 __asm__("a1") = (uint32_t)out;
  register uint32_t r2 __asm__("a2") = (uint32_t)data;
  register uint32_t r3 __asm__("a3") = blocks;
  __asm__ volatile("ecall" : : "r"(t0), "r"(r0), "r"(r1), "r"(r2), "r"(r3) : "memory");
}

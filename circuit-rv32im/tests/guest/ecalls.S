# Every machine ecall the kernel serves, each reached through a user ecall: the kernel
# forwards the user's a0 to a7 and t0 to t3 to its own registers, makes the machine ecall
# numbered by a7, and returns with mret. The user program makes host reads (aligned and
# unaligned, short and long, and the reply fetch), a host write, SHA-256 over several
# blocks, Poseidon2 with and without a saved state and in both input modes, and one
# BigInt2 call (a + b = c for 128-bit numbers), then terminates.
#define GUEST_DISPATCH
#include "kernel.inc"

.equ USER_REGS, 0xFFFF0080

.section .kernel, "ax"
dispatch:
  li s11, USER_REGS
  lw t0, 20(s11)
  lw t1, 24(s11)
  lw t2, 28(s11)
  lw t3, 112(s11)
  lw a0, 40(s11)
  lw a1, 44(s11)
  lw a2, 48(s11)
  lw a3, 52(s11)
  lw a4, 56(s11)
  lw a5, 60(s11)
  lw a6, 64(s11)
  lw a7, 68(s11)
  ecall
  mret

.macro call7 n
  li a7, \n
  ecall
.endm

.text
.globl user_main
user_main:
  # ---- host reads (machine ecall 1) of the SYS_READ syscall, descriptor 0
  la a0, sys_read
  la a1, buffer + 1               # unaligned start: byte cycles, then word groups
  li a2, 37
  li a3, 0
  call7 1
  li a0, 0                        # the reply pair of that call
  la a1, reply
  li a2, 8
  call7 1
  la a0, sys_read
  la a1, buffer + 64              # aligned, a whole number of word groups
  li a2, 64
  li a3, 0
  call7 1
  la a0, sys_read
  la a1, buffer + 128             # aligned, fewer than four bytes
  li a2, 3
  li a3, 0
  call7 1
  la a0, sys_read
  la a1, buffer + 256             # the longest read
  li a2, 1024
  li a3, 0
  call7 1

  # ---- host write (machine ecall 2)
  li a0, 3
  la a1, buffer
  li a2, 29
  call7 2

  # ---- SHA-256 (machine ecall 4): three blocks, then ten more from the output state
  la a0, sha_iv
  la a1, sha_state
  la a2, buffer
  li a3, 3
  la a4, sha_k
  call7 4
  la a0, sha_state
  la a1, sha_state
  la a2, buffer + 192
  li a3, 10
  la a4, sha_k
  call7 4

  # ---- Poseidon2 (machine ecall 3): a3 = blocks | compare << 30 | elements << 31
  li a0, 0                        # no saved state, packed halves, two blocks
  la a1, buffer
  la a2, p2_out
  li a3, 2
  call7 3
  la a0, p2_state                 # a saved state, field-element inputs, one block
  la a1, p2_elements
  la a2, p2_out2
  li a3, 0x80000001
  call7 3
  la a0, p2_state                 # the state saved by the previous call, three blocks
  la a1, buffer + 512
  la a2, p2_out2
  li a3, 3
  call7 3

  # ---- BigInt2 (machine ecall 5), user-mode addresses
  li t0, 0
  la a0, bigint_header
  la t1, bigint_program
  la t2, bigint_verify
  la t3, bigint_data
  la a1, bigint_data              # the operands' base register (x11)
  call7 5

  # ---- terminate (machine ecall 0)
  li a0, 0
  li a1, 0
  call7 0

.section .rodata
sys_read: .asciz "ornix_zkvm_platform::syscall::nr::SYS_READ"
.balign 4
sha_iv:
  .word 0x67e6096a, 0x85ae67bb, 0x72f36e3c, 0x3af54fa5, 0x7f520e51, 0x8c68059b, 0xabd9831f, 0x19cde05b
sha_k:
#include "../../../guest/kernel/sha256_round_constants.inc"
p2_elements:                      # 16 field elements, the largest one p - 1
  .word 0, 1, 2, 3, 0x78000000, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x12345
# The BigInt2 call: header (nondet words, verify instructions, constants), the nondet
# program computing c = a + b, and the verify program that reads a and b, writes c and
# checks the carries.
bigint_header: .word 22, 7, 0
bigint_program:
  .word 0x63626962, 0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x00000004
  .word 0x00000010, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000
  .word 0x00000000, 0x00000000, 0x00010003, 0x0000000b, 0x00000003, 0x0000000b
  .word 0x00010008, 0x00000000, 0x00020004, 0x0000020b
bigint_verify:
  .word 0x03AB0000, 0x03AB0001, 0x136B0002, 0x24000000, 0x25000000, 0x26000000, 0x20000000

.data
.balign 16
bigint_data:
  .word 0xFFFFFFFF, 0x12345678, 0xFFFFFFFF, 0x0FFFFFFF   # a
  .word 0x00000001, 0xFFFFFFFF, 0x00000000, 0x10000000   # b
  .word 0, 0, 0, 0                                       # c
.balign 4
reply: .word 0, 0
sha_state: .space 32
p2_state: .word 1, 2, 3, 4, 5, 6, 7, 8
p2_out: .space 32
p2_out2: .space 32
.balign 1024
buffer: .space 2048

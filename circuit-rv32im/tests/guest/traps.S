# A user program that raises one exception of several kinds; the kernel counts
# each cause in `counts` and returns past the faulting instruction.
#define INSTALL_TRAP_VECTORS
#include "kernel.inc"

.section .kernel, "ax"
.macro vector cause
trap_\cause:
  li t0, \cause
  j trap_common
.endm
vector 0
vector 1
vector 2
vector 3
vector 4
vector 5
vector 6
vector 7
vector 8
vector 9
trap_common:
  la t1, counts
  slli t2, t0, 2
  add t1, t1, t2
  lw t3, 0(t1)
  addi t3, t3, 1
  sw t3, 0(t1)
  mret

.text
.globl user_main
user_main:
  ebreak
  .word 0x00000000          # IllegalInstruction
  .word 0x0000000F          # FENCE is illegal too
  li t0, 0x20002
  lw t1, 0(t0)              # LoadAddressMisaligned
  li t0, 0xC0000000
  lw t1, 0(t0)              # LoadAccessFault
  li t0, 0x20001
  sh t1, 0(t0)              # StoreAddressMisaligned
  li t0, 0x8000
  sw t1, 0(t0)              # StoreAccessFault
  li a0, 0x50000            # exit code 5
  ecall

.data
.globl counts
counts: .rept 10
  .word 0
  .endr
.globl vectors
vectors:
  .word trap_0, trap_1, trap_2, trap_3, trap_4, trap_5, trap_6, trap_7, trap_8, trap_9

# A compute-bound loop over a 256-word table: loads, stores, multiply, branches.
# The iteration count is the word at `iters`; the final sum lands in `result`.
#include "kernel.inc"

.text
.globl user_main
user_main:
  la s0, iters
  lw s1, 0(s0)
  la s2, table
  li s3, 0
  li s4, 0
  beqz s1, done
loop:
  andi t0, s3, 255
  slli t0, t0, 2
  add t1, s2, t0
  lw t2, 0(t1)
  mul t3, t2, s3
  add s4, s4, t3
  xor t2, t2, s4
  sw t2, 0(t1)
  addi s3, s3, 1
  bne s3, s1, loop
done:
  la t0, result
  sw s4, 0(t0)
  li a0, 0
  ecall

.data
.globl iters
iters: .word 1000
.globl result
result: .word 0
.balign 1024
table:
  .rept 256
  .word 0x9E3779B9
  .endr

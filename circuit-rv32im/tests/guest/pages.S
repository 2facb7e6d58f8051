# Pages in and out by the hundred: the user program reads one word of each of 160 pages
# spread over its address space (every 4 KiB-page-distant 1 KiB page from 0x100000 on) and
# writes a word back into every second one, so that the segment pages many pages in and
# many dirty pages out.
#include "kernel.inc"

.text
.globl user_main
user_main:
  li s0, 0x00100000
  li s1, 160
  li s2, 0
1:
  lw t0, 0(s0)
  add s2, s2, t0
  andi t1, s1, 1
  beqz t1, 2f
  sw s1, 4(s0)
2:
  li t2, 0x1000
  add s0, s0, t2
  addi s1, s1, -1
  bnez s1, 1b
  la t0, total
  sw s2, 0(t0)
  li a0, 0
  ecall

.data
.globl total
total: .word 0

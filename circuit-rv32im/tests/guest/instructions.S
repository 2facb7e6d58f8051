# Every RV32IM instruction in user mode, with the corner cases of shifts, comparisons and
# the M extension (signed overflow, division by zero, the most negative number over -1),
# loads and stores of every width at every alignment, taken and untaken branches, jumps.
# Each result is stored to `results` so that every instruction leaves a trace in memory.
#include "kernel.inc"

.macro keep reg
  sw \reg, 0(s0)
  addi s0, s0, 4
.endm

# Two operands, one register-register instruction, its result kept.
.macro rr op, a, b
  li a1, \a
  li a2, \b
  \op a0, a1, a2
  keep a0
.endm

# One operand and an immediate.
.macro ri op, a, imm
  li a1, \a
  \op a0, a1, \imm
  keep a0
.endm

# A branch on two operands: a0 = 1 when taken, 0 when not.
.macro br op, a, b
  li a1, \a
  li a2, \b
  li a0, 1
  \op a1, a2, 1f
  li a0, 0
1:
  keep a0
.endm

.text
.globl user_main
user_main:
  la s0, results

  # ---- register-register arithmetic and logic
  rr add, 0x7FFFFFFF, 1
  rr sub, 0, 1
  rr sll, 0x80000001, 31
  rr sll, 0x12345678, 32          # only the low five bits of the amount count
  rr slt, -1, 0
  rr slt, 0, -1
  rr sltu, -1, 0
  rr sltu, 0, -1
  rr xor, 0xF0F0F0F0, 0x0FF00FF0
  rr srl, 0x80000000, 31
  rr srl, 0x80000000, 0
  rr sra, 0x80000000, 31
  rr sra, 0x80000000, 33
  rr or, 0xF0000000, 0x0000000F
  rr and, 0xFFFF0000, 0x00FFFF00

  # ---- immediates
  ri addi, 0x7FFFFFFF, 1
  ri addi, 5, -2048
  ri slti, -5, -4
  ri slti, 5, -4
  ri sltiu, 5, -1                 # the immediate counts as 0xFFFFFFFF
  ri sltiu, -1, 2047
  ri xori, 0x12345678, -1
  ri ori, 0x12340000, 0x7FF
  ri andi, 0x12345678, -16
  ri slli, 0x00000001, 31
  ri srli, 0xFFFFFFFF, 1
  ri srai, 0x80000000, 4
  ri srai, 0x40000000, 30
  lui a0, 0xFFFFF
  keep a0
  auipc a0, 0x80000
  keep a0

  # ---- multiplication: low and high words, every sign combination
  rr mul, 0x7FFFFFFF, 0x7FFFFFFF
  rr mul, -1, -1
  rr mulh, 0x80000000, 0x80000000
  rr mulh, -1, 1
  rr mulh, 0x7FFFFFFF, -2
  rr mulhsu, -1, 0xFFFFFFFF
  rr mulhsu, 0x80000000, 2
  rr mulhu, 0xFFFFFFFF, 0xFFFFFFFF
  rr mulhu, 0x80000000, 2

  # ---- division and remainder
  rr div, 20, 6
  rr div, -20, 6
  rr div, 20, -6
  rr div, 0x80000000, -1          # overflow: the dividend, remainder 0
  rr div, 7, 0                    # by zero: -1
  rr div, -7, 0
  rr divu, 0xFFFFFFFF, 2
  rr divu, 7, 0                   # by zero: all ones
  rr rem, -20, 6
  rr rem, 20, -6
  rr rem, 0x80000000, -1
  rr rem, -7, 0                   # by zero: the dividend
  rr remu, 0xFFFFFFFF, 10
  rr remu, 7, 0

  # ---- branches, each taken and not taken
  br beq, 3, 3
  br beq, 3, 4
  br bne, 3, 4
  br bne, 3, 3
  br blt, -1, 0
  br blt, 0, -1
  br bge, 0, -1
  br bge, -1, 0
  br bge, 5, 5
  br bltu, 0, -1
  br bltu, -1, 0
  br bgeu, -1, 0
  br bgeu, 0, -1

  # ---- jumps: the link register holds the return address
  jal ra, 1f
1:
  keep ra
  la a1, 2f - 8
  jalr ra, 8(a1)                  # an offset from the base register
2:
  keep ra
  la a1, 3f
  jalr x0, 0(a1)                  # no link
  li a0, 0xBAD
  keep a0
3:

  # ---- stores and loads of every width at every alignment
  la s1, scratch
  li a1, 0x89ABCDEF
  sw a1, 0(s1)
  sw a1, 4(s1)
  li a1, 0x80
  sb a1, 1(s1)
  li a1, 0xFE
  sb a1, 2(s1)
  li a1, 0x7F
  sb a1, 3(s1)
  sb a1, 4(s1)
  li a1, 0x8001
  sh a1, 6(s1)
  sh a1, 8(s1)
  lw a0, 0(s1)
  keep a0
  lw a0, 4(s1)
  keep a0
  lb a0, 0(s1)
  keep a0
  lb a0, 1(s1)
  keep a0
  lb a0, 2(s1)
  keep a0
  lb a0, 3(s1)
  keep a0
  lbu a0, 0(s1)
  keep a0
  lbu a0, 1(s1)
  keep a0
  lbu a0, 2(s1)
  keep a0
  lbu a0, 3(s1)
  keep a0
  lh a0, 0(s1)
  keep a0
  lh a0, 2(s1)
  keep a0
  lh a0, 6(s1)
  keep a0
  lhu a0, 0(s1)
  keep a0
  lhu a0, 2(s1)
  keep a0
  lhu a0, 6(s1)
  keep a0
  lw a0, -4(s0)                   # a negative offset
  keep a0

  # ---- writes of x0 and reads of x0
  add x0, a0, a0
  lw x0, 0(s1)
  mv a0, x0
  keep a0

  li a0, 0
  ecall

.data
.balign 4
scratch: .space 16
.globl results
results: .space 1024

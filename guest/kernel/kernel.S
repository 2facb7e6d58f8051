# The machine-mode kernel of the built-in guest.
#
# It starts the user program and serves its ecalls; it installs no trap handler, so any
# exception of the user program ends the run. User ecalls are dispatched on the user's t0:
#   0  halt:     a0 = halt word (halt type | user exit code << 16), a1 = address of the
#                8-word output digest, copied to the global output slot before terminating
#   1  syscall:  a0 = to-guest buffer, a1 = its length in words (at most 256),
#                a2 = address of the zero-terminated syscall name, a3..a5 = arguments;
#                returns the two reply words in a0 and a1
#   2  sha-256:  a0 = input state, a1 = output state, a2 = data, a3 = block count;
#                runs the compression accelerator in calls of at most 10 blocks
#   6  bigint2:  forwarded to the BigInt2 accelerator with the user's registers
#   7  poseidon2: a0..a3 forwarded to the Poseidon2 accelerator
# Entries 3 to 5 are unused. A refused ecall ends the run through SYS_PANIC with the
# kernel's message (the kernel places it in the user's a3 and a4, where the handler reads its
# arguments), so the kernel itself never traps.

.equ REGS,        0xFFFF0000      # machine x0..x31 from here, user x0..x31 from +0x80
.equ U_T0,        0x80 + 4 * 5
.equ U_T1,        0x80 + 4 * 6
.equ U_T2,        0x80 + 4 * 7
.equ U_SP,        0x80 + 4 * 2
.equ U_A0,        0x80 + 4 * 10
.equ U_A1,        0x80 + 4 * 11
.equ U_A2,        0x80 + 4 * 12
.equ U_A3,        0x80 + 4 * 13
.equ U_A4,        0x80 + 4 * 14
.equ U_A5,        0x80 + 4 * 15
.equ U_A6,        0x80 + 4 * 16
.equ U_T3,        0x80 + 4 * 28
.equ MEPC,        0x200
.equ OUTPUT,      0x240
.equ DISPATCH,    0xFFFF1000
.equ USER_START,  0x00010000
.equ STACK_TOP,   0xFFF00000

.equ ECALL_TERMINATE, 0
.equ ECALL_READ,      1
.equ ECALL_POSEIDON2, 3
.equ ECALL_SHA,       4
.equ ECALL_BIGINT,    5

.section .rodata.messages, "a"
# Each message: its length as a word, then its bytes.
.balign 4
msg_bad_ecall: .word 2f - 1f
1: .ascii "kernel: unknown user ecall"
2:
.balign 4
msg_bad_size:  .word 2f - 1f
1: .ascii "kernel: syscall buffer larger than 256 words"
2:
.balign 4
msg_bad_name:  .word 2f - 1f
1: .ascii "kernel: syscall without a name"
2:
.balign 4
msg_halt:      .word 2f - 1f
1: .ascii "kernel: terminate returned"
2:

.section .text.start, "ax"
.globl _start
_start:
    li    sp, STACK_TOP
    la    t0, kernel_ecall
    li    t1, DISPATCH
    sw    t0, 0(t1)
    li    t1, USER_START
    lw    t0, 0(t1)               # user entry point, stored there by the loader
    addi  t0, t0, -4              # mret resumes at MEPC + 4
    li    t1, REGS
    sw    t0, MEPC(t1)
    mret

.text
kernel_ecall:
    li    s11, REGS
    lw    t0, U_T0(s11)
    li    t1, 8
    bgeu  t0, t1, bad_ecall
    la    t1, ecall_table
    slli  t0, t0, 2
    add   t1, t1, t0
    lw    t1, 0(t1)
    jr    t1

# t0 = 0
user_halt:
    lw    s0, U_A0(s11)
    lw    s1, U_A1(s11)
    li    t1, REGS + OUTPUT
    li    t2, 8
1:  lw    t3, 0(s1)
    sw    t3, 0(t1)
    addi  s1, s1, 4
    addi  t1, t1, 4
    addi  t2, t2, -1
    bnez  t2, 1b
    mv    a0, s0
    li    a1, 0
    li    a7, ECALL_TERMINATE
    ecall
    j     fatal_halt_returned

# t0 = 1
user_syscall:
    lw    a1, U_A0(s11)
    lw    a2, U_A1(s11)
    li    t1, 256
    bgtu  a2, t1, bad_syscall_size
    slli  a2, a2, 2
    lw    a0, U_A2(s11)
    beqz  a0, bad_syscall_name
    li    a7, ECALL_READ
    ecall
    li    a0, 0                   # fetch the reply pair of the syscall just made
    la    a1, reply_words
    li    a2, 8
    li    a7, ECALL_READ
    ecall
    la    t1, reply_words
    lw    t2, 0(t1)
    sw    t2, U_A0(s11)
    lw    t2, 4(t1)
    sw    t2, U_A1(s11)
    mret

# t0 = 2
user_sha:
    lw    s0, U_A0(s11)           # input state
    lw    s1, U_A1(s11)           # output state
    lw    s2, U_A2(s11)           # data
    lw    s3, U_A3(s11)           # blocks left
    la    s4, sha_round_constants
1:  beqz  s3, 2f
    li    s5, 10
    bgeu  s3, s5, 3f
    mv    s5, s3
3:  mv    a0, s0
    mv    a1, s1
    mv    a2, s2
    mv    a3, s5
    mv    a4, s4
    li    a7, ECALL_SHA
    ecall
    sub   s3, s3, s5
    slli  t1, s5, 6
    add   s2, s2, t1
    mv    s0, s1                  # later calls continue from the output state
    j     1b
2:  mret

# t0 = 6
user_bigint2:
    mv    s10, sp
    lw    sp, U_SP(s11)
    li    t0, 0
    lw    t1, U_T1(s11)
    lw    t2, U_T2(s11)
    lw    t3, U_T3(s11)
    lw    a0, U_A0(s11)
    lw    a1, U_A1(s11)
    lw    a2, U_A2(s11)
    lw    a3, U_A3(s11)
    lw    a4, U_A4(s11)
    lw    a5, U_A5(s11)
    lw    a6, U_A6(s11)
    li    a7, ECALL_BIGINT
    ecall
    mv    sp, s10
    mret

# t0 = 7
user_poseidon2:
    lw    a0, U_A0(s11)
    lw    a1, U_A1(s11)
    lw    a2, U_A2(s11)
    lw    a3, U_A3(s11)
    li    a7, ECALL_POSEIDON2
    ecall
    mret

bad_ecall:
    la    a1, msg_bad_ecall
    j     fatal
bad_syscall_size:
    la    a1, msg_bad_size
    j     fatal
bad_syscall_name:
    la    a1, msg_bad_name
    j     fatal
fatal_halt_returned:
    la    a1, msg_halt
    j     fatal

# Panics with the message at a1 (length word, then bytes): the host's SYS_PANIC handler ends
# the run with it.
fatal:
    lw    t1, 0(a1)
    addi  a1, a1, 4
    sw    a1, U_A3(s11)
    sw    t1, U_A4(s11)
    la    a0, name_panic
    li    a1, 0
    li    a2, 0
    li    a7, ECALL_READ
    ecall
1:  j     1b                      # not reached: the panic ends the run

.section .rodata
name_panic:
    .asciz "ornix_zkvm_platform::syscall::nr::SYS_PANIC"
.balign 4
ecall_table:
    .word user_halt, user_syscall, user_sha, bad_ecall
    .word bad_ecall, bad_ecall, user_bigint2, user_poseidon2

sha_round_constants:
#include "sha256_round_constants.inc"


.section .data
.balign 4
reply_words:
    .word 0, 0

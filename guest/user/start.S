# Entry of the built-in user program: set a stack and run main, which never returns.
.equ USER_STACK_TOP, 0x08000000

.section .text.start, "ax"
.globl _start
_start:
    li    sp, USER_STACK_TOP
    call  main
1:  j     1b

/* The bytes of the built-in guest container; ORNIX_GUEST_CONTAINER names the file. */

    .section .rodata.ornix_builtin_guest, "a"
    .balign 16
    .globl ornix_builtin_guest_begin
    .globl ornix_builtin_guest_end
ornix_builtin_guest_begin:
    .incbin ORNIX_GUEST_CONTAINER
ornix_builtin_guest_end:
    .byte 0

    .section .note.GNU-stack, "", @progbits

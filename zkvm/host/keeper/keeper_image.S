/* The bytes of the keeper program; ORNIX_KEEPER_PROGRAM names the built executable. */

    .section .rodata.ornix_keeper_image, "a"
    .balign 16
    .globl ornix_keeper_image_begin
    .globl ornix_keeper_image_end
ornix_keeper_image_begin:
    .incbin ORNIX_KEEPER_PROGRAM
ornix_keeper_image_end:
    .byte 0

    .section .note.GNU-stack, "", @progbits

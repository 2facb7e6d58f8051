/* The bytes of the recursion program archive; ORNIX_RECURSION_ARCHIVE names the file. */

    .section .rodata.ornix_recursion_archive, "a"
    .balign 16
    .globl ornix_recursion_archive_begin
    .globl ornix_recursion_archive_end
ornix_recursion_archive_begin:
    .incbin ORNIX_RECURSION_ARCHIVE
ornix_recursion_archive_end:
    .byte 0

    .section .note.GNU-stack, "", @progbits

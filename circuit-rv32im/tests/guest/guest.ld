/* One ELF holding a user program and a machine-mode kernel. */
ENTRY(_start)
SECTIONS
{
  . = 0x00010100;
  .text : { *(.text .text.*) }
  . = 0x00020000;
  .data : { *(.data .data.*) *(.sdata .sdata.*) *(.bss .bss.*) *(.sbss .sbss.*) }
  . = 0xC0000000;
  .kernel : { *(.kernel .kernel.*) }
  /DISCARD/ : { *(.comment) *(.riscv.attributes) *(.note*) }
}

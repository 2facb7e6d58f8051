/* The fixture's text starts where guest text starts, so the profile gets a mapping. */
ENTRY(_start)
SECTIONS
{
  . = 0x00200800;
  .text : { *(.text .text.*) }
  . = ALIGN(4);
  .rodata : { *(.rodata .rodata.*) *(.srodata .srodata.*) }
  .data : { *(.data .data.*) *(.sdata .sdata.*) *(.sbss .sbss.*) *(.bss .bss.*) }
  /DISCARD/ : { *(.comment) *(.riscv.attributes) *(.note*) }
}

ENTRY(_start)
SECTIONS
{
  /* The word at 0x10000 receives the entry point from the loader; code starts above it. */
  . = 0x00010004;
  .text : { *(.text.start) *(.text .text.*) }
  . = ALIGN(4);
  .rodata : { *(.rodata .rodata.*) *(.srodata .srodata.*) }
  . = ALIGN(4);
  .data : { *(.data .data.*) *(.sdata .sdata.*) }
  .bss : { *(.bss .bss.*) *(.sbss .sbss.*) *(COMMON) }
  /DISCARD/ : { *(.comment) *(.riscv.attributes) *(.note*) }
}

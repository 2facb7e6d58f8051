ENTRY(_start)
SECTIONS
{
  . = 0xC0000000;
  .text : { *(.text.start) *(.text .text.*) }
  . = ALIGN(4);
  .rodata : { *(.rodata .rodata.*) }
  . = ALIGN(4);
  .data : { *(.data .data.*) *(.sdata .sdata.*) }
  .bss : { *(.bss .bss.*) *(.sbss .sbss.*) }
  /DISCARD/ : { *(.comment) *(.riscv.attributes) *(.note*) }
}

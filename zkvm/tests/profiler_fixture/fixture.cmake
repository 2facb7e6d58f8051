# Builds the profiler's test fixture (main.c) for rv32im with debugging information and
# inlining, in four forms: DWARF 5, DWARF 4, and DWARF 5 with zlib- and zstd-compressed debug
# sections. Without clang and ld.lld the fixture tests are skipped.
find_program(ORNIX_FIXTURE_CLANG NAMES clang clang-14)
find_program(ORNIX_FIXTURE_LLD NAMES ld.lld ld.lld-14)
find_program(ORNIX_FIXTURE_OBJCOPY NAMES objcopy)
find_program(ORNIX_PROTOC NAMES protoc)

set(fixture_src ${CMAKE_CURRENT_LIST_DIR})
set(fixture_out ${CMAKE_CURRENT_BINARY_DIR}/profiler_fixture)
target_compile_definitions(zkvm_tests PRIVATE
  ORNIX_PROFILER_FIXTURE_SOURCE="${fixture_src}"
  ORNIX_PROFILER_SCHEMA="${fixture_src}/pprof_profile.proto")
if(ORNIX_PROTOC)
  target_compile_definitions(zkvm_tests PRIVATE ORNIX_PROTOC="${ORNIX_PROTOC}")
endif()

if(ORNIX_FIXTURE_CLANG AND ORNIX_FIXTURE_LLD)
  file(MAKE_DIRECTORY ${fixture_out})
  set(cflags --target=riscv32-unknown-elf -march=rv32im -mabi=ilp32 -O2 -g -ffreestanding
      -nostdlib -fno-pic -fdebug-compilation-dir=/fixture)
  set(ldflags -T ${fixture_src}/fixture.ld -static --build-id=none)
  set(outputs)
  foreach(version 4 5)
    add_custom_command(OUTPUT ${fixture_out}/fixture-dwarf${version}.elf
      COMMAND ${ORNIX_FIXTURE_CLANG} ${cflags} -gdwarf-${version} -c main.c -o ${fixture_out}/main-dwarf${version}.o
      COMMAND ${ORNIX_FIXTURE_LLD} ${ldflags} -o ${fixture_out}/fixture-dwarf${version}.elf
              ${fixture_out}/main-dwarf${version}.o
      WORKING_DIRECTORY ${fixture_src}
      DEPENDS ${fixture_src}/main.c ${fixture_src}/inc/fixture_math.h ${fixture_src}/fixture.ld
      COMMENT "profiler fixture, DWARF ${version}")
    list(APPEND outputs ${fixture_out}/fixture-dwarf${version}.elf)
  endforeach()
  add_custom_command(OUTPUT ${fixture_out}/fixture-zlib.elf
    COMMAND ${ORNIX_FIXTURE_LLD} ${ldflags} --compress-debug-sections=zlib -o ${fixture_out}/fixture-zlib.elf
            ${fixture_out}/main-dwarf5.o
    DEPENDS ${fixture_out}/fixture-dwarf5.elf)
  list(APPEND outputs ${fixture_out}/fixture-zlib.elf)
  if(ORNIX_FIXTURE_OBJCOPY)
    add_custom_command(OUTPUT ${fixture_out}/fixture-zstd.elf
      COMMAND ${ORNIX_FIXTURE_OBJCOPY} -I elf32-little -O elf32-little --compress-debug-sections=zstd
              ${fixture_out}/fixture-dwarf5.elf ${fixture_out}/fixture-zstd.elf
      DEPENDS ${fixture_out}/fixture-dwarf5.elf)
    list(APPEND outputs ${fixture_out}/fixture-zstd.elf)
  endif()
  add_custom_target(ornix_profiler_fixture DEPENDS ${outputs})
  add_dependencies(zkvm_tests ornix_profiler_fixture)
  target_compile_definitions(zkvm_tests PRIVATE ORNIX_PROFILER_FIXTURE_DIR="${fixture_out}")
endif()

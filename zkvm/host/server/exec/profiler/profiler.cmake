# The guest profiler's readers, linked into ornix_zkvm: elfutils' libdw and libelf for ELF
# and DWARF, zlib and Zstandard for compressed debug sections, libiberty's demangler.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORNIX_PROFILER_READERS REQUIRED IMPORTED_TARGET libdw libelf libzstd zlib)
find_library(ORNIX_LIBIBERTY NAMES iberty REQUIRED)
find_path(ORNIX_LIBIBERTY_INCLUDE_DIR libiberty/demangle.h REQUIRED)
target_include_directories(ornix_zkvm PRIVATE ${ORNIX_LIBIBERTY_INCLUDE_DIR})
target_link_libraries(ornix_zkvm PUBLIC ornix_rv32im PRIVATE PkgConfig::ORNIX_PROFILER_READERS ${ORNIX_LIBIBERTY})

# The test fixture: a small rv32im program built with debugging information and inlining.
if(TARGET zkvm_tests)
  include(${CMAKE_CURRENT_SOURCE_DIR}/tests/profiler_fixture/fixture.cmake OPTIONAL)
endif()

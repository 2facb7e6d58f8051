# The clang tree of the top-level CMakeLists: build/fuzz, a CMake build of this source tree of
# its own with clang, libFuzzer and AddressSanitizer. It builds the receipt codec fuzzers and
# their seed maker, and generates the recursion and Keccak lift programs itself, so that the
# committed ids are reproduced by a clang build as well as by this one.
include(ExternalProject)
get_filename_component(ORNIX_CLANG_DIR ${ORNIX_CLANGXX} DIRECTORY)
find_program(ORNIX_CLANGC NAMES clang clang-14 HINTS ${ORNIX_CLANG_DIR} REQUIRED)
set(ORNIX_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
# Line tables only: a sanitizer's or fuzzer's report still names file and line, at about half
# the compile time of full debug information.
set(ORNIX_FUZZ_FLAGS "-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -gline-tables-only")
ExternalProject_Add(ornix_fuzz_tree
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ORNIX_FUZZ_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_CACHE_ARGS
    -DCMAKE_BUILD_TYPE:STRING=Release
    -DCMAKE_C_COMPILER:FILEPATH=${ORNIX_CLANGC}
    -DCMAKE_CXX_COMPILER:FILEPATH=${ORNIX_CLANGXX}
    -DORNIX_CLANG_TREE:BOOL=OFF
    -DORNIX_BUILD_FUZZERS:BOOL=ON
    -DCMAKE_C_FLAGS:STRING=${ORNIX_FUZZ_FLAGS}
    -DCMAKE_CXX_FLAGS:STRING=${ORNIX_FUZZ_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS:STRING=-fsanitize=address
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ORNIX_FUZZ_DIR} --target receipt_words_fuzzer receipt_bytes_fuzzer
    receipt_fuzz_seeds ornix_recursion_programs ornix_keccak_lift_streams
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

# The clang generation reproduces the committed ids (as this build's own id tests check for its
# generation).
add_test(NAME clang_generated_ids
  COMMAND ${CMAKE_COMMAND}
    -DPAIRS=${ORNIX_FUZZ_DIR}/circuit-recursion/builtin_control_ids.inc=${CMAKE_SOURCE_DIR}/circuit-recursion/archive/builtin_control_ids.inc,${ORNIX_FUZZ_DIR}/circuit-keccak/keccak_lift/keccak_lift_ids.inc=${CMAKE_SOURCE_DIR}/circuit-keccak/lift/programs/keccak_lift_ids.inc
    -P ${CMAKE_SOURCE_DIR}/cmake/compare_generated.cmake)
set_tests_properties(clang_generated_ids PROPERTIES LABELS unit)

# The fuzzers run for a fixed time from seeds of every receipt kind.
add_test(NAME receipt_codec_fuzzers COMMAND ${CMAKE_SOURCE_DIR}/.ci/fuzz 20 ${ORNIX_FUZZ_DIR})
set_tests_properties(receipt_codec_fuzzers PROPERTIES LABELS fuzz TIMEOUT 600)

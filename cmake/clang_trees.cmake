# The clang trees of the top-level CMakeLists: build/clang-gen (Release, the two program
# generators and their outputs) and build/fuzz (libFuzzer + AddressSanitizer, the receipt codec
# fuzzers and their seed maker), each a CMake build of this source tree of its own.
include(ExternalProject)
get_filename_component(ORNIX_CLANG_DIR ${ORNIX_CLANGXX} DIRECTORY)
find_program(ORNIX_CLANGC NAMES clang clang-14 HINTS ${ORNIX_CLANG_DIR} REQUIRED)
set(ORNIX_CLANG_GEN_DIR ${CMAKE_BINARY_DIR}/clang-gen)
set(ORNIX_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
set(ORNIX_CLANG_CACHE
  -DCMAKE_BUILD_TYPE:STRING=Release
  -DCMAKE_C_COMPILER:FILEPATH=${ORNIX_CLANGC}
  -DCMAKE_CXX_COMPILER:FILEPATH=${ORNIX_CLANGXX}
  -DORNIX_CLANG_TREES:BOOL=OFF)

ExternalProject_Add(ornix_clang_gen
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ORNIX_CLANG_GEN_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_CACHE_ARGS ${ORNIX_CLANG_CACHE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ORNIX_CLANG_GEN_DIR} --target ornix_recursion_programs ornix_keccak_lift_streams
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

set(ORNIX_FUZZ_FLAGS "-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g")
ExternalProject_Add(ornix_fuzz_tree
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ORNIX_FUZZ_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_CACHE_ARGS ${ORNIX_CLANG_CACHE}
    -DORNIX_BUILD_FUZZERS:BOOL=ON
    -DORNIX_GENERATED_FROM:PATH=${ORNIX_CLANG_GEN_DIR}
    -DCMAKE_C_FLAGS:STRING=${ORNIX_FUZZ_FLAGS}
    -DCMAKE_CXX_FLAGS:STRING=${ORNIX_FUZZ_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS:STRING=-fsanitize=address
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ORNIX_FUZZ_DIR} --target receipt_words_fuzzer receipt_bytes_fuzzer receipt_fuzz_seeds
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  DEPENDS ornix_clang_gen)

# The clang generation reproduces the committed ids (as the g++ build's own id tests check for
# this build's generation).
add_test(NAME clang_generated_ids
  COMMAND ${CMAKE_COMMAND}
    -DPAIRS=${ORNIX_CLANG_GEN_DIR}/circuit-recursion/builtin_control_ids.inc=${CMAKE_SOURCE_DIR}/circuit-recursion/archive/builtin_control_ids.inc,${ORNIX_CLANG_GEN_DIR}/circuit-keccak/keccak_lift/keccak_lift_ids.inc=${CMAKE_SOURCE_DIR}/circuit-keccak/lift/programs/keccak_lift_ids.inc
    -P ${CMAKE_SOURCE_DIR}/cmake/compare_generated.cmake)
set_tests_properties(clang_generated_ids PROPERTIES LABELS unit)

# The fuzzers run for a fixed time from seeds of every receipt kind.
add_test(NAME receipt_codec_fuzzers COMMAND ${CMAKE_SOURCE_DIR}/.ci/fuzz --prebuilt 20 ${ORNIX_FUZZ_DIR})
set_tests_properties(receipt_codec_fuzzers PROPERTIES LABELS fuzz TIMEOUT 600)

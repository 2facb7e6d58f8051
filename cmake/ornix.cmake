# In the clang fuzzer tree (cmake/clang_tree.cmake) every target is built with AddressSanitizer
# and the fuzzer's coverage. Code that no fuzzer reaches (the provers, the host and server side,
# the build-time tools) is only linked into the fuzzers and the generators there, so it is
# compiled without them, in about half the time; the fuzzers pull in its objects only where
# they name them, so the instrumented copies of what they share stay theirs. Elsewhere these
# do nothing.
set(ORNIX_UNFUZZED_FLAGS -fno-sanitize=address,fuzzer-no-link)
function(ornix_unfuzzed_targets)
  if(ORNIX_BUILD_FUZZERS)
    foreach(t IN LISTS ARGN)
      target_compile_options(${t} PRIVATE ${ORNIX_UNFUZZED_FLAGS})
    endforeach()
  endif()
endfunction()
# Called in the folder that adds the sources to their target.
function(ornix_unfuzzed_sources)
  if(ORNIX_BUILD_FUZZERS)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${ORNIX_UNFUZZED_FLAGS}")
  endif()
endfunction()

# ornix_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                [RESOURCE_LOCK <lock>])
# Builds one GoogleTest executable and registers every test case with CTest. Tests that share a
# resource lock never run at the same time (the proofs that need most of the machine's memory
# take the lock "large_memory", so that a parallel ctest does not run two of them at once).
function(ornix_add_test name)
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # The unit tests' own code (cases, fixtures, their checks) is compiled with -Og: its compile
  # time, not its run time, is what it costs (-Og compiles about as fast as -O0, at a third of
  # -O2's time, and runs the tests' checks near -O1's speed). The libraries under test stay at
  # the build's level, and so do the proving tests, whose own checks run over whole segments.
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT "proving" IN_LIST T_LABELS)
    target_compile_options(${name} PRIVATE -Og)
    # Every test file includes GoogleTest, whose header alone costs about a second of each
    # file's compile. For the unit tests it is precompiled once, by the first of them, and the
    # others reuse it (a compiler that cannot use it reads the header). The proving tests read
    # it: with it precompiled, g++ 12 reports its -O2 string warnings from the standard headers
    # it otherwise keeps quiet about.
    get_property(pch_donor GLOBAL PROPERTY ORNIX_UNIT_TEST_PCH)
    if(pch_donor)
      target_precompile_headers(${name} REUSE_FROM ${pch_donor})
    else()
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
      set_property(GLOBAL PROPERTY ORNIX_UNIT_TEST_PCH ${name})
    endif()
  endif()
  # A parallel ctest without timings of an earlier run starts tests by COST, highest first.
  # The tests under a resource lock run one after another, so they start first, while the
  # other slots take the rest; the proving tests follow, and the short unit tests fill the end.
  # Otherwise the lock holders, declared last, would run alone at the end of the suite.
  set(cost 0)
  if("proving" IN_LIST T_LABELS)
    set(cost 100)
  endif()
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
    set(cost 1000)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${T_LABELS}" ${lock} COST ${cost} DISCOVERY_TIMEOUT 60)
endfunction()

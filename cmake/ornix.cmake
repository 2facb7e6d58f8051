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
  # The unit tests' own code (cases, fixtures, their checks) is compiled with light optimisation:
  # its compile time, not its run time, is what it costs. The libraries under test stay at the
  # build's level, and so do the proving tests, whose own checks run over whole segments.
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT "proving" IN_LIST T_LABELS)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${T_LABELS}" ${lock} DISCOVERY_TIMEOUT 60)
endfunction()

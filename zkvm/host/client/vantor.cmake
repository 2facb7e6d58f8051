# The remote proving service client and the prover kind "vantor": a library of its own, so that
# only what proves remotely links libcurl and the JSON library.
find_package(CURL REQUIRED)
find_package(nlohmann_json REQUIRED)
file(GLOB ORNIX_VANTOR_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/service_client/*.cc
  ${CMAKE_CURRENT_LIST_DIR}/prove/vantor/*.cc)
add_library(ornix_vantor ${ORNIX_VANTOR_SOURCES})
target_link_libraries(ornix_vantor PUBLIC ornix_zkvm PRIVATE CURL::libcurl nlohmann_json::nlohmann_json)
target_compile_options(ornix_vantor PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests ${CMAKE_CURRENT_BINARY_DIR}/host/client/tests)

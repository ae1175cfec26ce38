# Helpers shared by every folder's CMakeLists.txt.

set(HT_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wnon-virtual-dtor -Woverloaded-virtual)
if(HT_WERROR)
  list(APPEND HT_WARNINGS -Werror)
endif()

# ht_library(<name> [SOURCES ...] [DEPS ...] [PUBLIC_LIBS ...])
# Without SOURCES, every .cpp in the folder is compiled. Headers are included
# as "engine/core/node.h" from the repository root.
function(ht_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${HT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# The main() every test binary shares: it sets the environment the tests read.
function(ht_test_main)
  if(TARGET ht_test_main)
    return()
  endif()
  add_library(ht_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_compile_definitions(ht_test_main PRIVATE HT_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                                  HT_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(ht_test_main PUBLIC GTest::gtest)
endfunction()

# Test executables link every library they use statically, with its debug
# information: about 3.5 GB in a full build. They are linked without it (the
# libraries keep theirs); configure with -DHT_TEST_DEBUG_INFO=ON to step
# through a test in a debugger.
option(HT_TEST_DEBUG_INFO "Keep debug information in test executables" OFF)

# ht_test(<name> [SOURCES ...] DEPS ... [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK name])
# One GoogleTest executable per test folder; every TEST becomes a ctest entry.
function(ht_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Binaries with screenshot tests take RESOURCE_LOCK xvfb: ctest runs their
  # tests one at a time, since private X servers and GL contexts started all
  # at once sometimes fail.
  ht_test_main()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${HT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ht_test_main GTest::gtest GTest::gmock)
  if(NOT HT_TEST_DEBUG_INFO)
    target_link_options(${name} PRIVATE LINKER:--strip-debug)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# ht_bench(<name> [SOURCES ...] DEPS ...): a Google Benchmark executable, run by scripts/bench.
function(ht_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${HT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

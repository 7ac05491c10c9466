# Helpers that give every component the same shape: sources in source/, tests in tests/.

# zarvel_library(<target> [DEPENDS <targets>...])
# A static library from every .cpp in the component's source/ folder.
function(zarvel_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp)
  if(sources)
    set(scope PUBLIC)
    add_library(${target} STATIC ${sources})
  else()
    # Headers only, or nothing yet: dependants still link it by name.
    set(scope INTERFACE)
    add_library(${target} INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_CURRENT_SOURCE_DIR}/source)
  if(ARG_DEPENDS)
    target_link_libraries(${target} ${scope} ${ARG_DEPENDS})
  endif()
endfunction()

# zarvel_tests(<target> [SHARDS <count>] [DEPENDS <targets>...])
# One GoogleTest program from every .cpp in the component's tests/ folder, registered
# with CTest in shards (4 unless SHARDS says otherwise). Does nothing when tests are off or
# there are no test sources.
function(zarvel_tests target)
  if(NOT ZARVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} zarvel_testsupport GTest::gtest_main GTest::gmock)
  # Each test program runs as a few CTest entries, each one shard of its tests: far fewer
  # process starts (which sanitizers make slow) than one entry per test, still in parallel.
  # A shard takes every SHARDS-th test in the program's order, so the shards are even only
  # when no test is long: a long loop is split into tests of its own (the poll parsers'
  # every-step loops run in step shares, PollParserStage.h). Programs whose end-to-end runs
  # take long have more shards, so that no one entry is long, and CTest starts the entries
  # of more shards first (COST: it orders by it until it has measured times), so that a
  # long entry does not start last and end the whole run late.
  set(shards 4)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  set(environment "GTEST_TOTAL_SHARDS=${shards}")
  if(ZARVEL_TEST_FAST_BIN_DIR)
    list(APPEND environment "ZARVEL_TEST_FAST_BIN_DIR=${ZARVEL_TEST_FAST_BIN_DIR}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}-${index} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target}-${index} PROPERTIES
      TIMEOUT 600
      COST ${shards}
      ENVIRONMENT "${environment};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# zarvel_program(<target> [LIBRARY <library>] [DEPENDS <targets>...])
# A program from every .cpp in the component's source/ folder, built into bin/. With LIBRARY,
# every source but main.cpp forms that static library, which the program links: tests and
# fuzz targets link it to run the program's parts in their own process.
function(zarvel_program target)
  cmake_parse_arguments(ARG "" "LIBRARY" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp)
  if(ARG_LIBRARY)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/source/main.cpp)
    add_library(${ARG_LIBRARY} STATIC ${sources})
    target_include_directories(${ARG_LIBRARY} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/source)
    if(ARG_DEPENDS)
      target_link_libraries(${ARG_LIBRARY} PUBLIC ${ARG_DEPENDS})
    endif()
    add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/source/main.cpp)
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARY})
  else()
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source)
    if(ARG_DEPENDS)
      target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
    endif()
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARVEL_BIN_DIR})
endfunction()

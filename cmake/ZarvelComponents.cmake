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

# zarvel_tests(<target> [DEPENDS <targets>...])
# One GoogleTest program from every .cpp in the component's tests/ folder, registered
# with CTest in shards. Does nothing when tests are off or there are no test sources.
function(zarvel_tests target)
  if(NOT ZARVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} zarvel_testsupport GTest::gtest_main GTest::gmock)
  # Each test program runs as a few CTest entries, each one shard of its tests: far fewer
  # process starts (which sanitizers make slow) than one entry per test, still in parallel.
  set(shards 4)
  set(environment "GTEST_TOTAL_SHARDS=${shards}")
  if(ZARVEL_TEST_FAST_BIN_DIR)
    list(APPEND environment "ZARVEL_TEST_FAST_BIN_DIR=${ZARVEL_TEST_FAST_BIN_DIR}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}-${index} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target}-${index} PROPERTIES
      TIMEOUT 600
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

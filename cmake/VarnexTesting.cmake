# varnex_add_test(NAME name SOURCES ... LIBS ... [TIMEOUT s] [SHARDS n] [QT])
# One test executable, one CTest entry; with SHARDS, n entries (name_1 .. name_n) that each run their
# share of the executable's tests, side by side. Every test runs offscreen and with all nine COM ports pointed
# at paths that do not exist, so no test ever reaches a real serial device or a display. The
# single-instance locks live in the build folder, so test runs of two build folders at once do not
# take each other's program for a second copy.
set(VARNEX_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${VARNEX_TEST_RUNTIME_DIR})

function(varnex_add_test)
  cmake_parse_arguments(T "QT" "NAME;TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  set(env
    QT_QPA_PLATFORM=offscreen
    VARNEX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    VARNEX_FIXTURES_DIR=${PROJECT_SOURCE_DIR}/../shared/fixtures
    XDG_RUNTIME_DIR=${VARNEX_TEST_RUNTIME_DIR})
  foreach(n RANGE 1 9)
    list(APPEND env VARNEX_COM${n}=/nonexistent/varnex-test-com${n})
  endforeach()
  if(NOT T_SHARDS)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    return()
  endif()
  foreach(shard RANGE 1 ${T_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${T_NAME}_${shard} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_${shard} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

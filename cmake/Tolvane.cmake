# espeak-ng looks for a sound server when it starts, even to make audio it only hands back, and
# PulseAudio's library, without a login's runtime folder (as under CI), would leave a folder in /tmp
# and a link to it in the home folder: every test's is in the build tree.
set(TOLVANE_TEST_SOUND_RUNTIME "PULSE_RUNTIME_PATH=${CMAKE_BINARY_DIR}/test-sound-runtime")

# tolvane_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [ENVIRONMENT <VAR=value...>]
#              [PROPERTIES <name value...>])
# One GoogleTest executable; every test runs with a fresh temporary program folder
# (TOLVANE_HOME) unless the test sets its own.
function(tolvane_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A fresh build has no measured costs: the tests allowed the longest start first, so that a
  # long road test does not begin last and hold the whole run up alone.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT} ${T_PROPERTIES})
  list(PREPEND T_ENVIRONMENT ${TOLVANE_TEST_SOUND_RUNTIME})
  # Under a sanitizer every test, and every program it starts, runs with the suppressions of the
  # third-party libraries that `make test-asan` and `make test-tsan` give: a ctest run by hand
  # sees the same. A test's own setting comes later and holds.
  if(TOLVANE_SANITIZE)
    list(PREPEND T_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  elseif(TOLVANE_TSAN)
    list(PREPEND T_ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp:second_deadlock_stack=1")
  endif()
  # The discovery passes its properties on as a flat list, which would cut an environment of
  # several variables after the first: the whole list is set once the tests are known.
  if(T_ENVIRONMENT)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${script}"
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${T_ENVIRONMENT}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

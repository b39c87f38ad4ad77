# Run by ctest before it runs anything (see add_suite_tests in CMakeLists.txt): lists the tests of
# one test executable and writes one ctest entry per test suite, run as `--gtest_filter=<suite>.*`,
# so each suite makes its OpenGL context once and a failing case still shows under its suite's name.
#
# Expects: EXECUTABLE, WORKING_DIRECTORY, SUITES_FILE, ENVIRONMENT (list), SERIAL_PATTERN, TIMEOUT.
execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 300
  RESULT_VARIABLE list_result
  OUTPUT_VARIABLE list_output
  ERROR_VARIABLE list_error)
if(NOT list_result EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${EXECUTABLE} (${list_result}):\n${list_output}\n${list_error}")
endif()

# Suite lines start in the first column ("Rows/CommandTest.", "ExportersTest/0.  # TypeParam = int");
# test lines are indented.
string(REPLACE ";" "\\;" list_output "${list_output}")
string(REPLACE "\n" ";" list_lines "${list_output}")
set(suites "")
foreach(line IN LISTS list_lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suites:\n${list_output}")
endif()

set(content "")
foreach(suite IN LISTS suites)
  string(APPEND content "add_test([==[${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  set(properties "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${TIMEOUT}")
  if(ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  if(suite MATCHES "${SERIAL_PATTERN}")
    string(APPEND properties " RUN_SERIAL TRUE")
  endif()
  string(APPEND content "set_tests_properties([==[${suite}]==] PROPERTIES ${properties})\n")
endforeach()
file(WRITE "${SUITES_FILE}" "${content}")

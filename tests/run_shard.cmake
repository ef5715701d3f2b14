# Runs one shard of the test program and passes only when the program ended with status 0 after
# GoogleTest counted one test run or more: a shard that selected no test, or a test that ended the
# process before GoogleTest's count (an exit(0) in the middle of the shard), fails it.
#   cmake -P run_shard.cmake -- [EMULATOR...] PROGRAM ARGUMENTS...
# The shard is chosen by GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX in the environment.
set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "usage: cmake -P run_shard.cmake -- [EMULATOR...] PROGRAM ARGUMENTS...")
endif()

# Both streams in one, in the order written, so that a failure reads as the program wrote it.
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
# The tests GoogleTest skipped, each with its reason, come first: ctest keeps only the start of a
# passed test's output, and the suite's summary names them from there.
string(REGEX MATCHALL "[^\n]*: Skipped\n[^\n]*\n\\[  SKIPPED \\] [^\n]+ \\([0-9]+ ms\\)" skips
             "${output}")
if(skips)
  list(LENGTH skips skipped)
  list(JOIN skips "\n" skips)
  message("the shard skipped ${skipped} tests:\n${skips}\n")
endif()
message("${output}")
string(REGEX MATCH "\\[==========\\] ([0-9]+) tests? from [0-9]+ test suites? ran\\." ran
             "${output}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the shard ended with status ${status}")
elseif(NOT ran)
  message(FATAL_ERROR "the shard ended with status 0 before GoogleTest counted the tests it ran")
elseif(CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "the shard ran no test")
endif()
message("the shard ran ${CMAKE_MATCH_1} tests")

# Run by ctest (through a test program's TEST_INCLUDE_FILES entry): adds one
# ctest entry that runs the whole program in one process (named <program>,
# label "whole"), and lists the program's suites to add one entry per suite,
# which runs the suite's tests in one process with --gtest_filter=<suite>.*
# (named <program>.<suite>, label "suite").
#
# The whole run is what the test run of scripts/test takes: tests of one
# program share a process there, so a test that leaves something behind for
# the next one fails it. The suite entries are for picking a suite by name
# (scripts/test -R <suite> runs them instead).
#
# A sanitizer build pays its start-up (relocations, shadow memory, the leak
# check at exit) once per process; one process per suite instead of one per
# test keeps that cost small, while `ctest -R <suite>` still picks a suite.
# The list is cached beside the program and read again only when the program
# is newer than it.
#
# Inputs (set by the include file that includes this one):
#   GRELT_SUITES_EXE      the test program
#   GRELT_SUITES_CACHE    where the suite list is kept
#   GRELT_SUITES_WORKDIR  the working directory of each entry
#   GRELT_SUITES_TIMEOUT  seconds per suite entry
#   GRELT_SUITES_WHOLE_TIMEOUT  seconds for the whole program
#   GRELT_SUITES_LABELS   ctest labels (a list, may be empty)

function(grelt_add_test_suites)
  get_filename_component(program_name "${GRELT_SUITES_EXE}" NAME)
  if(NOT EXISTS "${GRELT_SUITES_EXE}")
    # Not built (for example, a TSan tree that builds only the threaded
    # programs): nothing to add.
    return()
  endif()

  set(whole_labels whole ${GRELT_SUITES_LABELS})
  set(suite_labels suite ${GRELT_SUITES_LABELS})
  add_test("${program_name}" "${GRELT_SUITES_EXE}")
  set_tests_properties("${program_name}" PROPERTIES
    WORKING_DIRECTORY "${GRELT_SUITES_WORKDIR}"
    TIMEOUT "${GRELT_SUITES_WHOLE_TIMEOUT}"
    LABELS "${whole_labels}")

  set(stale TRUE)
  if(EXISTS "${GRELT_SUITES_CACHE}" AND "${GRELT_SUITES_CACHE}" IS_NEWER_THAN "${GRELT_SUITES_EXE}")
    set(stale FALSE)
  endif()
  if(stale)
    execute_process(
      COMMAND "${GRELT_SUITES_EXE}" --gtest_list_tests
      WORKING_DIRECTORY "${GRELT_SUITES_WORKDIR}"
      RESULT_VARIABLE result
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE listing_errors
      TIMEOUT 120)
    if(NOT result EQUAL 0)
      # The program cannot even list its tests: one entry that runs it, so
      # the failure and its output show in the test run.
      add_test("${program_name}.cannot_list_tests" "${GRELT_SUITES_EXE}" --gtest_list_tests)
      set_tests_properties("${program_name}.cannot_list_tests" PROPERTIES
        WORKING_DIRECTORY "${GRELT_SUITES_WORKDIR}" LABELS "${GRELT_SUITES_LABELS}")
      return()
    endif()
    # Suite lines start in the first column and end with "."; a typed
    # suite's line carries a "  # TypeParam = ..." comment after it.
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${GRELT_SUITES_CACHE}" "${suites}")
  else()
    file(READ "${GRELT_SUITES_CACHE}" suites)
  endif()

  # Entries are named <program>.<suite>: two programs may hold suites of
  # the same name.
  foreach(suite IN LISTS suites)
    set(entry "${program_name}.${suite}")
    add_test("${entry}" "${GRELT_SUITES_EXE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${entry}" PROPERTIES
      WORKING_DIRECTORY "${GRELT_SUITES_WORKDIR}"
      TIMEOUT "${GRELT_SUITES_TIMEOUT}"
      LABELS "${suite_labels}")
  endforeach()
endfunction()

grelt_add_test_suites()

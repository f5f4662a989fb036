# Small helpers so every folder declares its library, tests, benchmarks and
# fuzz targets the same way.
#
#   grelt_library(<target> SOURCES ... [PUBLIC ...] [PRIVATE ...] [INCLUDE ...])
#   grelt_test(<target> SOURCES ... [DEPS ...] [LABELS ...])   (label "threads": also run under TSan;
#                                                               sources compiled as unity batches)
#   grelt_benchmark(<target> SOURCES ... [DEPS ...])
#   grelt_fuzzer(<target> SOURCES ... [DEPS ...] CORPUS <dir> [REGRESSIONS <dir>] [MAX_LEN <bytes>])
#   grelt_executable(<target> SOURCES ... [DEPS ...])

# A static library; the repository root is on its public include path so that
# engine and game headers are included as "engine/core/Id.h".
function(grelt_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE;INCLUDE" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${L_INCLUDE})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  # Compiled a batch of sources at a time, a library's files share one pass
  # over the headers they all include (the standard library, glm, the kits).
  # Names at file scope (anonymous namespaces and statics included) must then
  # be unique within the library; a file that cannot follow that is marked
  # SKIP_UNITY_BUILD_INCLUSION.
  if(GRELT_UNITY_LIBRARIES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(grelt_executable name)
  cmake_parse_arguments(E "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${E_SOURCES})
  target_link_libraries(${name} PRIVATE ${E_DEPS})
endfunction()

# A GoogleTest program; ctest runs it whole as the entry <program> and each
# test suite as the entry <program>.<suite> (cmake/GreltTestSuites.cmake
# lists the suites when ctest runs, not at build time), from the repository
# root so that fixtures are found by their repository paths.
function(grelt_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Shared test helpers are included by their repository paths
  # ("tests/support/...").
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # A program's test files all pull in GoogleTest, the standard library and
  # the engine headers; compiled a batch at a time, the templates and inline
  # code from those headers are instantiated and instrumented once per batch
  # instead of once per file. Helpers at file scope (anonymous namespaces
  # included) must then have names unique within the program; a file that
  # cannot follow that is marked SKIP_UNITY_BUILD_INCLUSION.
  if(GRELT_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  # In the sanitizer builds a test program's own code (assertions, fixtures,
  # the GoogleTest templates they expand) is compiled without optimisation:
  # the checks are the same, the code it calls lives in the libraries, which
  # stay at -O1, and the optimiser's passes over the instrumented test code
  # cost about as much as everything else in its compile.
  if(GRELT_SANITIZE OR GRELT_TSAN)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  endif()
  target_compile_definitions(${name} PRIVATE GRELT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Programs labelled "threads" also get a ThreadSanitizer pass (scripts/test
  # builds the threads_tests target in a TSan tree and runs ctest -L threads).
  if("threads" IN_LIST T_LABELS)
    add_dependencies(threads_tests ${name})
  endif()
  # The timeouts only stop a program that hangs: the end-to-end program plays
  # every mission and takes minutes on a quiet machine, and a busy or slow
  # one must still finish it, so they are an hour for a whole program and
  # half that for one suite.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(GRELT_SUITES_EXE [==[$<TARGET_FILE:${name}>]==])
set(GRELT_SUITES_CACHE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt]==])
set(GRELT_SUITES_WORKDIR [==[${PROJECT_SOURCE_DIR}]==])
set(GRELT_SUITES_TIMEOUT 1800)
set(GRELT_SUITES_WHOLE_TIMEOUT 3600)
set(GRELT_SUITES_LABELS [==[${T_LABELS}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GreltTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# A Google Benchmark program, built with everything else and gathered under
# the `bench` target.
function(grelt_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE GRELT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(bench ${name})
endfunction()

# A libFuzzer target. With clang and GRELT_FUZZ it links libFuzzer; otherwise
# it links a replay driver, and ctest replays the corpus through it so every
# build checks that the corpus still runs clean. CORPUS holds seeds, which
# must get past the reader's first checks (the target returns -1 for an input
# refused there, and the replay fails on such a stale seed); REGRESSIONS
# holds inputs fuzzing once found, replayed without that check. MAX_LEN
# bounds the inputs scripts/fuzz makes for a target whose format gains
# nothing from long ones (its seeds must fit: libFuzzer cuts longer ones).
function(grelt_fuzzer name)
  cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;DEPS;CORPUS;REGRESSIONS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  # scripts/fuzz reads where each target's inputs live from here, one
  # folder or file a line.
  list(JOIN F_CORPUS "\n" corpus_lines)
  list(JOIN F_REGRESSIONS "\n" regression_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-inputs/${name} "${corpus_lines}\n${regression_lines}\n")
  # And the target's own libFuzzer options, one a line.
  set(options "")
  if(F_MAX_LEN)
    set(options "-max_len=${F_MAX_LEN}\n")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-options/${name} "${options}")
  if(GRELT_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # One replay driver, compiled once for every fuzz target.
    if(NOT TARGET grelt_fuzz_replay)
      add_library(grelt_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    endif()
    target_link_libraries(${name} PRIVATE grelt_fuzz_replay)
    set(inputs ${F_CORPUS})
    if(F_REGRESSIONS)
      list(APPEND inputs --regressions ${F_REGRESSIONS})
    endif()
    add_test(NAME ${name}.corpus COMMAND ${name} ${inputs}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name}.corpus PROPERTIES TIMEOUT 600 LABELS fuzz)
  endif()
endfunction()

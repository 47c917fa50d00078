# With TVK_FUZZ every library is built with libFuzzer's coverage instrumentation, so that a fuzz
# target sees the edges of the code it tests and not only those of its own file; the targets
# themselves link libFuzzer (-fsanitize=fuzzer, below).
if(TVK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# tvk_library(NAME [DEPS lib...]): a static library of every .cpp in the calling folder.
function(tvk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tvk_tests(NAME [DEPS lib...] [TIMEOUT seconds]): one GoogleTest program of every .cpp in tests/ of the
# calling folder. Tests run in their own fresh temporary directories, so CTest may run them in parallel.
# TIMEOUT gives the folder's tests more time than the run's default (whole computations checked under
# the sanitizers).
function(tvk_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testkit GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET tvk_exitfile)
    add_dependencies(${name} tvk_exitfile)
  endif()
  set(timeout_property)
  if(ARG_TIMEOUT)
    set(timeout_property TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "TVK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TVK_BINARY_DIR=${PROJECT_BINARY_DIR}" ${timeout_property}
    DISCOVERY_TIMEOUT 60)
endfunction()

# tvk_fuzz_targets([DEPS lib...]): one fuzz target of every .cpp in fuzz/ of the calling folder, each
# defining LLVMFuzzerTestOneInput (TVK_SOURCE_DIR_DEFAULT names the source tree, for its install/). With TVK_FUZZ (clang) it is a libFuzzer program, fuzz_<name>; in
# every other build it is linked with the replay main as replay_<name>, and CTest replays its seeds
# in fuzz/seeds/<name>/, so the targets keep building and a regression on a seed shows.
function(tvk_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(target ${source} NAME_WE)
    if(TVK_FUZZ)
      add_executable(fuzz_${target} ${source})
      target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
      target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(fuzz_${target} PRIVATE ${ARG_DEPS})
      target_compile_definitions(fuzz_${target} PRIVATE TVK_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}")
    elseif(BUILD_TESTING)
      add_executable(replay_${target} ${source} ${PROJECT_SOURCE_DIR}/testkit/fuzz/replay_main.cpp)
      target_link_libraries(replay_${target} PRIVATE ${ARG_DEPS})
      target_compile_definitions(replay_${target} PRIVATE TVK_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}")
      add_test(NAME FuzzReplay.${target}
               COMMAND replay_${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${target}
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
  endforeach()
endfunction()

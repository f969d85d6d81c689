# vovud_library(<name> [DEPS public-deps...] [PRIVATE_DEPS deps...]
#               [TEST_DEPS deps...] [TEST_ENV VAR=value...] [TEST_LABELS labels...])
#
# Builds libs/<name> as one static library from src/**/*.cpp (an interface
# library when there are no sources), one test executable <name>_tests from
# tests/**/*.cpp registered with CTest, and <name>_benches from benches/*.cpp
# (built on demand, through the `benches` target or by name).
function(vovud_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENV;TEST_LABELS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dir}/include)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()

  if(VOVUD_BUILD_TESTS AND EXISTS ${dir}/tests)
    file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(test_srcs)
      add_executable(${name}_tests ${test_srcs})
      target_include_directories(${name}_tests PRIVATE ${dir}/src ${dir}/tests)
      target_link_libraries(${name}_tests PRIVATE ${name} ${A_PRIVATE_DEPS} ${A_TEST_DEPS}
                            GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        VOVUD_TEST_FIXTURES="${dir}/tests/fixtures")
      # Test files are compiled far more often than they run; -O1 saves a
      # sixth of their compile time.
      target_compile_options(${name}_tests PRIVATE -O1)
      add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
      set_tests_properties(${name}_tests PROPERTIES TIMEOUT 900)
      if(A_TEST_ENV)
        set_tests_properties(${name}_tests PROPERTIES ENVIRONMENT "${A_TEST_ENV}")
      endif()
      if(A_TEST_LABELS)
        set_tests_properties(${name}_tests PROPERTIES LABELS "${A_TEST_LABELS}")
      endif()
    endif()
  endif()

  if(VOVUD_BUILD_BENCHES AND benchmark_FOUND AND EXISTS ${dir}/benches)
    file(GLOB bench_srcs CONFIGURE_DEPENDS ${dir}/benches/*.cpp)
    if(bench_srcs)
      # Not part of `all`: ./test never runs them. `scripts/build benches` builds them all.
      add_executable(${name}_benches EXCLUDE_FROM_ALL ${bench_srcs})
      if(NOT TARGET benches)
        add_custom_target(benches)
      endif()
      add_dependencies(benches ${name}_benches)
      target_include_directories(${name}_benches PRIVATE ${dir}/src)
      target_link_libraries(${name}_benches PRIVATE ${name} ${A_PRIVATE_DEPS} ${A_TEST_DEPS}
                            benchmark::benchmark benchmark::benchmark_main)
    endif()
  endif()
endfunction()

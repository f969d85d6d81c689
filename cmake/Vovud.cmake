# vovud_library(<name> [DEPS public-deps...] [PRIVATE_DEPS deps...]
#               [TEST_DEPS deps...] [TEST_ENV VAR=value...] [TEST_LABELS labels...]
#               [TEST_COST seconds])
#
# Builds libs/<name> as one static library from src/**/*.cpp (an interface
# library when there are no sources), one test executable <name>_tests from
# tests/**/*.cpp registered with CTest, and <name>_benches from benches/*.cpp
# (built on demand, through the `benches` target or by name). TEST_COST, about
# the seconds the tests take, lets a fresh build folder (which has no timings
# yet) start the long test programs first.
#
# With VOVUD_UNITY (the default) the C++ sources of the library and of its
# tests compile as unity files of about VOVUD_UNITY_BATCH sources each, so
# file-local names must be unique within a library. The default batch puts a
# whole library (and its tests) in one unit: a cold build parses the shared
# headers and instantiates their templates once per library instead of once
# per batch, about a third of a unit's compile time. A working build folder
# can take a smaller batch (-DVOVUD_UNITY_BATCH=8) for quicker rebuilds of
# one edited source; -DVOVUD_UNITY=OFF gives the plain per-file build for
# debugging.

option(VOVUD_UNITY "Compile libraries and tests as unity files" ON)
set(VOVUD_UNITY_BATCH 1000 CACHE STRING "Sources per unity file (at most)")

# vovud_unity_batches(<out-var> <tag> <sources...>)
#
# Writes the sources into unity files <tag>_N.cpp of even size under the
# build folder and returns them; fewer than two sources are returned as they
# are. PRELUDE is text put at the top of every unity file. The unity files
# include their sources by relative path: absolute paths would differ between
# checkouts and miss the compiler cache that CCACHE_BASEDIR otherwise lets
# them share.
function(vovud_unity_batches out tag)
  cmake_parse_arguments(A "" "PRELUDE" "" ${ARGN})
  set(cxx ${A_UNPARSED_ARGUMENTS})
  list(LENGTH cxx count)
  if(count LESS 2)
    set(${out} ${cxx} PARENT_SCOPE)
    return()
  endif()
  list(SORT cxx)
  # Even batches: 13 files make two units of 7 and 6, not 12 and 1.
  math(EXPR batches "(${count} + ${VOVUD_UNITY_BATCH} - 1) / ${VOVUD_UNITY_BATCH}")
  math(EXPR per_batch "(${count} + ${batches} - 1) / ${batches}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(start "")
  if(A_PRELUDE)
    set(start "${A_PRELUDE}\n")
  endif()
  set(content "${start}")
  set(in_batch 0)
  set(batch 0)
  set(units)
  foreach(src IN LISTS cxx)
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL per_batch)
      set(unit ${dir}/${tag}_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
      list(APPEND units ${unit})
      set(content "${start}")
      set(in_batch 0)
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(unit ${dir}/${tag}_${batch}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
    list(APPEND units ${unit})
  endif()
  # GCC warns when a class uses a type of an anonymous namespace and is not
  # defined in the main file, which every class of an included source is.
  set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# vovud_unity_sources(<out-var> <tag> <sources...>)
#
# Puts the C++ sources into unity files and returns those with the other
# sources and those marked SKIP_UNITY_BUILD_INCLUSION. X11, GL and SDL headers
# define macros (None, Bool, Status, Success...) that break code written
# without them in mind: sources that include them, directly or through their
# own private headers, batch only among themselves (<tag>_native_N), after the
# other headers they use.
function(vovud_unity_sources out tag)
  set(cxx)
  set(native)
  set(rest)
  # What the native units include first: other headers (angle and local)
  # before the native ones, epoxy before any GL header, and local headers
  # that bring native ones last.
  set(other)
  set(local_plain)
  set(native_first)
  set(native_then)
  set(local_native)
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(native_pattern "^#include <(X11|epoxy|EGL|GL|SDL)[^>]*>")
  foreach(src IN LISTS ARGN)
    # A source marked SKIP_UNITY_BUILD_INCLUSION stays an object of its own:
    # a program links it only when it uses what it defines.
    get_source_file_property(apart ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT src MATCHES "\\.cpp$" OR NOT VOVUD_UNITY OR apart)
      list(APPEND rest ${src})
      continue()
    endif()
    get_filename_component(src_dir ${src} DIRECTORY)
    set(headers)
    set(src_other)
    file(STRINGS ${src} quoted REGEX "^#include \"[^\"]+\"")
    foreach(line IN LISTS quoted)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      foreach(base ${src_dir} ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests
                   ${CMAKE_CURRENT_SOURCE_DIR}/include)
        if(EXISTS ${base}/${header})
          list(APPEND headers ${base}/${header})
          set(header "")
          break()
        endif()
      endforeach()
      if(header)
        # Another library's header, found through the include path.
        list(APPEND src_other "#include \"${header}\"")
      endif()
    endforeach()
    set(is_native FALSE)
    set(src_local_plain)
    set(src_local_native)
    set(src_native_first)
    set(src_native_then)
    foreach(file IN LISTS src headers)
      file(STRINGS ${file} system_includes REGEX "${native_pattern}")
      if(system_includes)
        set(is_native TRUE)
        foreach(line IN LISTS system_includes)
          string(REGEX REPLACE "^(#include <[^>]+>).*" "\\1" include "${line}")
          if(include MATCHES "<epoxy/")
            list(APPEND src_native_first "${include}")
          else()
            list(APPEND src_native_then "${include}")
          endif()
        endforeach()
      endif()
      file(STRINGS ${file} angle_includes REGEX "^#include <[^>]+>")
      foreach(line IN LISTS angle_includes)
        if(NOT line MATCHES "${native_pattern}")
          string(REGEX REPLACE "^(#include <[^>]+>).*" "\\1" include "${line}")
          list(APPEND src_other "${include}")
        endif()
      endforeach()
      if(NOT file STREQUAL src)
        file(RELATIVE_PATH rel ${unity_dir} ${file})
        if(system_includes)
          list(APPEND src_local_native "#include \"${rel}\"")
        else()
          list(APPEND src_local_plain "#include \"${rel}\"")
        endif()
      endif()
    endforeach()
    if(is_native)
      list(APPEND native ${src})
      foreach(group other local_plain native_first native_then local_native)
        list(APPEND ${group} ${src_${group}})
      endforeach()
    else()
      list(APPEND cxx ${src})
    endif()
  endforeach()
  vovud_unity_batches(units ${tag} ${cxx})
  set(prelude ${other} ${local_plain} ${native_first} ${native_then} ${local_native})
  list(REMOVE_DUPLICATES prelude)
  list(JOIN prelude "\n" prelude)
  vovud_unity_batches(native_units ${tag}_native ${native} PRELUDE "${prelude}")
  set(${out} ${units} ${native_units} ${rest} PARENT_SCOPE)
endfunction()

# Sanitized test programs run several times slower (ThreadSanitizer the most),
# so a sanitizer build scales every test's time limit rather than failing on
# time alone; the normal build keeps its limits. -DVOVUD_TEST_TIMEOUT_SCALE=N
# sets the factor by hand.
if(NOT DEFINED VOVUD_TEST_TIMEOUT_SCALE)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    set(VOVUD_TEST_TIMEOUT_SCALE 8)
  elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(VOVUD_TEST_TIMEOUT_SCALE 3)
  else()
    set(VOVUD_TEST_TIMEOUT_SCALE 1)
  endif()
endif()

# Scales the limits of every test of the current folder; deferred to the
# folder's end so that limits set after vovud_library() are scaled too.
function(vovud_scale_test_timeouts)
  if(VOVUD_TEST_TIMEOUT_SCALE EQUAL 1)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      math(EXPR timeout "${timeout} * ${VOVUD_TEST_TIMEOUT_SCALE}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()

function(vovud_library name)
  cmake_language(DEFER CALL vovud_scale_test_timeouts)
  cmake_parse_arguments(A "" "TEST_COST" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_ENV;TEST_LABELS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.c)
  if(srcs)
    vovud_unity_sources(srcs ${name} ${srcs})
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
      vovud_unity_sources(test_srcs ${name}_tests ${test_srcs})
      add_executable(${name}_tests ${test_srcs})
      target_include_directories(${name}_tests PRIVATE ${dir}/src ${dir}/tests)
      target_link_libraries(${name}_tests PRIVATE ${name} ${A_PRIVATE_DEPS} ${A_TEST_DEPS}
                            GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${name}_tests PRIVATE
        VOVUD_TEST_FIXTURES="${dir}/tests/fixtures")
      # Test files are compiled far more often than they run: -Og does less
      # compile work than -O1 (up to a fifth on test files heavy in code) and
      # keeps the code plain to step through in a debugger.
      target_compile_options(${name}_tests PRIVATE -Og)
      add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
      set_tests_properties(${name}_tests PROPERTIES TIMEOUT 900)
      if(A_TEST_ENV)
        set_tests_properties(${name}_tests PROPERTIES ENVIRONMENT "${A_TEST_ENV}")
      endif()
      if(A_TEST_LABELS)
        set_tests_properties(${name}_tests PROPERTIES LABELS "${A_TEST_LABELS}")
      endif()
      if(A_TEST_COST)
        set_tests_properties(${name}_tests PROPERTIES COST ${A_TEST_COST})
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
      # Benches reuse the tests' fixtures, which include their helpers by name.
      target_include_directories(${name}_benches PRIVATE ${dir}/src ${dir}/tests)
      target_link_libraries(${name}_benches PRIVATE ${name} ${A_PRIVATE_DEPS} ${A_TEST_DEPS}
                            benchmark::benchmark benchmark::benchmark_main)
    endif()
  endif()
endfunction()

# vovud_test_group(<name> <group> <gtest-filter> [COST seconds] [TIMEOUT seconds])
#
# Runs the tests of <name>_tests that match the filter (positive patterns
# only) as a CTest entry of its own, <name>_<group>, and leaves them out of
# the main entry: ctest -j then spreads one long test program over the cores.
# Tests that match no group stay in the main entry, so none is lost. The
# entry takes the main entry's environment, labels and timeout.
function(vovud_test_group name group filter)
  cmake_parse_arguments(A "" "COST;TIMEOUT" "" ${ARGN})
  set(main ${name}_tests)
  if(NOT TEST ${main})
    return()
  endif()
  if(filter MATCHES "-")
    message(FATAL_ERROR "vovud_test_group: ${name}_${group}: negative filters cannot be left out of ${main}")
  endif()
  add_test(NAME ${name}_${group} COMMAND ${main} --gtest_brief=1 --gtest_filter=${filter})

  get_test_property(${main} ENVIRONMENT env)
  set(kept)
  if(env)
    foreach(entry IN LISTS env)
      if(NOT entry MATCHES "^GTEST_FILTER=")
        list(APPEND kept ${entry})
      endif()
    endforeach()
  endif()
  if(kept)
    set_tests_properties(${name}_${group} PROPERTIES ENVIRONMENT "${kept}")
  endif()
  get_test_property(${main} LABELS labels)
  if(labels)
    set_tests_properties(${name}_${group} PROPERTIES LABELS "${labels}")
  endif()
  get_test_property(${main} TIMEOUT timeout)
  if(A_TIMEOUT)
    set(timeout ${A_TIMEOUT})
  endif()
  if(timeout)
    set_tests_properties(${name}_${group} PROPERTIES TIMEOUT ${timeout})
  endif()
  if(A_COST)
    set_tests_properties(${name}_${group} PROPERTIES COST ${A_COST})
  endif()

  # The main entry runs what no group took.
  get_property(taken GLOBAL PROPERTY VOVUD_TEST_GROUPS_${name})
  if(taken)
    set(taken "${taken}:${filter}")
  else()
    set(taken "${filter}")
  endif()
  set_property(GLOBAL PROPERTY VOVUD_TEST_GROUPS_${name} "${taken}")
  list(APPEND kept "GTEST_FILTER=-${taken}")
  set_tests_properties(${main} PROPERTIES ENVIRONMENT "${kept}")
endfunction()

# vovud_generate_early(<target> <outputs...>)
#
# Lets the custom commands that write <outputs>, sources of <target>, run as
# soon as their own inputs are there. Ninja otherwise orders them after
# everything <target> links to, and the sources of <target> and of every
# target above it wait for them: a cold build on two cores ran the
# application's biggest unit alone at the end. CMake drops that ordering when
# a target with no dependencies of its own also wants the outputs.
function(vovud_generate_early target)
  get_property(count TARGET ${target} PROPERTY VOVUD_GENERATE_EARLY_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  set(name ${target}_generate_${count})
  math(EXPR count "${count} + 1")
  set_property(TARGET ${target} PROPERTY VOVUD_GENERATE_EARLY_COUNT ${count})
  add_custom_target(${name} DEPENDS ${ARGN})
  add_dependencies(${target} ${name})
endfunction()

# vovud_pkg(<name> [GLOBAL] <modules...>)
#
# Stands for pkg_check_modules(<name> REQUIRED IMPORTED_TARGET <modules...>):
# gives the imported target PkgConfig::<name> and <name>_INCLUDE_DIRS. Each
# module is asked about once per configure, with two calls, instead of about
# twenty calls per module and per use: a fresh configure made over 600.
function(vovud_pkg name)
  set(modules ${ARGN})
  list(REMOVE_ITEM modules GLOBAL)
  set(includes)
  set(module_targets)
  foreach(module IN LISTS modules)
    string(MAKE_C_IDENTIFIER "${module}" id)
    set(target vovud_pkg_${id})
    if(NOT TARGET ${target})
      foreach(kind cflags libs)
        execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --print-errors --short-errors --${kind} ${module}
                        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR "pkg-config module ${module} not found: ${err}")
        endif()
        separate_arguments(${kind} UNIX_COMMAND "${out}")
      endforeach()
      set(module_includes)
      set(options)
      foreach(flag IN LISTS cflags)
        if(flag MATCHES "^-I(.+)")
          list(APPEND module_includes ${CMAKE_MATCH_1})
        else()
          list(APPEND options ${flag})
        endif()
      endforeach()
      set(link_dirs)
      set(link_items)
      set(link_options)
      foreach(flag IN LISTS libs)
        if(flag MATCHES "^-L(.+)")
          list(APPEND link_dirs ${CMAKE_MATCH_1})
        elseif(flag MATCHES "^-l")
          # Kept as a flag: a bare name could be taken for a target.
          list(APPEND link_items ${flag})
        else()
          list(APPEND link_options ${flag})
        endif()
      endforeach()
      add_library(${target} INTERFACE IMPORTED GLOBAL)
      set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${module_includes}"
        INTERFACE_COMPILE_OPTIONS "${options}"
        INTERFACE_LINK_DIRECTORIES "${link_dirs}"
        INTERFACE_LINK_LIBRARIES "${link_items}"
        INTERFACE_LINK_OPTIONS "${link_options}")
      set_property(GLOBAL PROPERTY ${target}_INCLUDE_DIRS "${module_includes}")
    endif()
    get_property(module_includes GLOBAL PROPERTY ${target}_INCLUDE_DIRS)
    list(APPEND includes ${module_includes})
    list(APPEND module_targets ${target})
  endforeach()
  list(REMOVE_DUPLICATES includes)
  if(NOT TARGET PkgConfig::${name})
    add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(PkgConfig::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${module_targets}")
  endif()
  set(${name}_INCLUDE_DIRS "${includes}" PARENT_SCOPE)
endfunction()

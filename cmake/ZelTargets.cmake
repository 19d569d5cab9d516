# Helpers that give every library and test executable the same shape.
#
#   zel_add_library(<target> [SOURCE_DIR <dir>] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                   [UNITY_SKIP <files>])
#     A static library built from every .cpp/.c below <dir> (default: Sources),
#     compiled in batches of files (ZEL_UNITY_BUILD).
#     The source folder is the public include root, so headers are included by
#     their path below it ("Log/ZelLog.h").
#
#   zel_add_tests(<target> LIBS ... [THREAD_TESTS <gtest filter>]
#                 [UNITY_SKIP <files>] [NO_UNITY])
#     One GoogleTest executable from every .cpp in the Tests folder, registered
#     with CTest test by test, compiled in batches of files (ZEL_UNITY_BUILD). Tests/Loaded holds the sources of libraries the
#     tests load, which the executable leaves out. In a ThreadSanitizer tree (ZEL_SANITIZE_THREAD)
#     only executables that name THREAD_TESTS are made, with just those tests
#     (and only the files that hold them), and the target ZelThreadTests
#     builds them all.

include("${CMAKE_CURRENT_LIST_DIR}/ZelImportedFiles.cmake")

set(ZEL_WARNINGS -Wall -Wextra)

# Unity builds: the files of a library or test executable share the same
# heavy headers (the toolkits, the test framework), which a batch then parses
# once instead of once per file. The batches are fixed by each file's place
# among all the files of its target (a test executable: of its Tests folder),
# so a file kept out of them (or left out of a ThreadSanitizer executable)
# leaves the other batches as they were.
option(ZEL_UNITY_BUILD "Compile the files of the libraries and test executables in batches" ON)
set(ZEL_UNITY_BATCH_SIZE 8 CACHE STRING "Files in one batch of a unity build")

# zel_unity_build(<target> SOURCES <all files, in order>
#                  [FOLDER <dir> SKIP <files below it, kept out>])
function(zel_unity_build target)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;SKIP" ${ARGN})
  set(skip "")
  foreach(file IN LISTS ARG_SKIP)
    if(NOT EXISTS "${ARG_FOLDER}/${file}")
      message(FATAL_ERROR "${target}: UNITY_SKIP names a file that is not there: ${ARG_FOLDER}/${file}")
    endif()
    list(APPEND skip "${ARG_FOLDER}/${file}")
  endforeach()
  if(NOT ZEL_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC warns of a class that uses a type of the unnamed namespace (a
    # test's fixture) unless the class is in the file being compiled; in a
    # batch every file is an included one, yet each is still included once.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  set(index 0)
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT source IN_LIST skip)
      math(EXPR batch "${index} / ${ZEL_UNITY_BATCH_SIZE}")
      set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${target}_${batch}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

function(zel_target_defaults target)
  zel_note_imported_files()
  target_compile_options(${target} PRIVATE ${ZEL_WARNINGS})
  if(ZEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

function(zel_add_library target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR" "PUBLIC_LIBS;PRIVATE_LIBS;UNITY_SKIP" ${ARGN})
  if(NOT ARG_SOURCE_DIR)
    set(ARG_SOURCE_DIR Sources)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE_DIR}/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE_DIR}/*.c")
  if(NOT sources)
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  zel_target_defaults(${target})
  # UNITY_SKIP: files (below the source folder) compiled on their own, not
  # in a batch; each list says why.
  zel_unity_build(${target} SOURCES ${sources} FOLDER "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE_DIR}"
    SKIP ${ARG_UNITY_SKIP})
endfunction()

# The test sources of a ThreadSanitizer executable: those that hold a test
# the filter picks, and those that hold no test at all (fixtures, helpers).
# A file of parameterised or typed tests is always kept: its tests' names
# carry their instantiation's.
function(zel_thread_test_sources out filter)
  string(REGEX REPLACE "-.*" "" positive "${filter}")
  string(REPLACE ":" ";" patterns "${positive}")
  set(regexes "")
  foreach(pattern IN LISTS patterns)
    # The filters name tests by letters, digits, "_", "." and wildcards.
    string(REPLACE "." "\\." regex "${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    list(APPEND regexes "^${regex}$")
  endforeach()
  set(kept "")
  foreach(source IN LISTS ARGN)
    file(STRINGS "${source}" tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    set(keep FALSE)
    if(NOT tests)
      set(keep TRUE)
    endif()
    foreach(test IN LISTS tests)
      if(NOT test MATCHES "^TEST(_F)?\\( *([A-Za-z0-9_]+), *([A-Za-z0-9_]+) *\\)")
        set(keep TRUE)
        break()
      endif()
      set(name "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      foreach(regex IN LISTS regexes)
        if(name MATCHES "${regex}")
          set(keep TRUE)
          break()
        endif()
      endforeach()
      if(keep)
        break()
      endif()
    endforeach()
    if(keep)
      list(APPEND kept "${source}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

function(zel_add_tests target)
  if(NOT ZEL_BUILD_TESTS)
    return()
  endif()
  # HEAVY_TESTS: a gtest filter of the tests that start a whole program each.
  # Such a test keeps about one core busy over its run (program, test and X
  # server together), so ctest books HEAVY_PROCESSORS cores (one) for each;
  # and each takes one slot of the resource "programs", of which the tree's
  # ProgramTests.json holds ZEL_PROGRAM_TESTS_AT_ONCE: what bounds them is
  # not the cores alone (a program under the sanitizers takes about a
  # gigabyte and starts renderer threads for every core), and more program
  # starts at once than that starve each other on any machine.
  # LAUNCHER: a program every test (and the listing) of the executable runs
  # under, given the test program and its arguments.
  # LOCKED_TESTS: a gtest filter of light tests that share one thing of the
  # machine (the X server's clipboard); ctest runs them one at a time under
  # the resource lock LOCK.
  # UNITY_SKIP: files of the Tests folder compiled on their own, not in a
  # batch with the others (they define the same names as another file, or
  # include a header whose macros break the next file's); NO_UNITY: none of
  # the executable's files is batched.
  cmake_parse_arguments(ARG "NO_UNITY" "HEAVY_TESTS;HEAVY_PROCESSORS;LAUNCHER;LOCKED_TESTS;LOCK;THREAD_TESTS" "LIBS;UNITY_SKIP" ${ARGN})
  if(ZEL_SANITIZE_THREAD AND NOT ARG_THREAD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/Tests/Loaded/")
  set(all_sources ${sources})
  if(ZEL_SANITIZE_THREAD AND NOT ARG_THREAD_TESTS STREQUAL "*")
    zel_thread_test_sources(sources "${ARG_THREAD_TESTS}" ${sources})
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  if(ZEL_SANITIZE)
    # The leak checker's suppressions of the toolkit's own leaks.
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/ToolkitLeakSuppressions.cpp")
  endif()
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/Tests")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} ZelTestSupport GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE ZEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Tests/Data")
  zel_target_defaults(${target})
  if(NOT ARG_NO_UNITY)
    zel_unity_build(${target} SOURCES ${all_sources} FOLDER "${CMAKE_CURRENT_SOURCE_DIR}/Tests" SKIP ${ARG_UNITY_SKIP})
  endif()
  if(ARG_LAUNCHER)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_LAUNCHER}")
  endif()
  if(ZEL_SANITIZE_THREAD)
    # Instrumented code runs several times slower; the tests that start a
    # whole program keep their share of the cores.
    add_dependencies(ZelThreadTests ${target})
    if(ARG_HEAVY_TESTS)
      set(processors PROCESSORS 2)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_FILTER "${ARG_THREAD_TESTS}"
      PROPERTIES TIMEOUT 600 ${processors})
    return()
  endif()
  if(ARG_HEAVY_TESTS)
    if(NOT ARG_HEAVY_PROCESSORS)
      set(ARG_HEAVY_PROCESSORS 1)
    endif()
    if(ARG_LOCKED_TESTS)
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "-${ARG_HEAVY_TESTS}:${ARG_LOCKED_TESTS}"
        PROPERTIES TIMEOUT 300)
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "${ARG_LOCKED_TESTS}-${ARG_HEAVY_TESTS}"
        PROPERTIES TIMEOUT 300 RESOURCE_LOCK ${ARG_LOCK})
    else()
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "-${ARG_HEAVY_TESTS}"
        PROPERTIES TIMEOUT 300)
    endif()
    # They take the longest, too: started first, they leave the light tests
    # to fill the cores around them and the run ends on short ones. (ctest
    # orders by the COST of a test it has not run; after a run it orders by
    # the times it measured.)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_HEAVY_TESTS}"
      PROPERTIES TIMEOUT 300 PROCESSORS ${ARG_HEAVY_PROCESSORS} RESOURCE_GROUPS programs:1 COST 100)
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# The outside components of scripts/components.txt as C++ rows, for the about
# boxes: {name, licence, address, programs}.
function(zel_write_component_list out)
  set(list_file "${PROJECT_SOURCE_DIR}/scripts/components.txt")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" lines ENCODING UTF-8)
  set(rows "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    string(REPLACE " | " ";" fields "${line}")
    list(LENGTH fields count)
    if(NOT count EQUAL 5)
      message(FATAL_ERROR "scripts/components.txt: five fields expected: ${line}")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 licence)
    list(GET fields 2 address)
    list(GET fields 3 programs)
    string(APPEND rows "{\"${name}\", \"${licence}\", \"${address}\", \" ${programs} \"},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${out}" CONTENT "${rows}" @ONLY)
endfunction()

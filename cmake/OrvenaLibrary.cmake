# orvena_library(<name> [DEPS <targets>...] [ORDER <subfolders>...])
# One library per layout folder. Sources are collected from the folder and its
# subfolders so that adding a class needs no CMake edit. DEPS are the libraries
# whose headers the folder includes (the layer_includes test holds it to that);
# a folder without sources yet becomes an INTERFACE target that links nothing.
# ORDER lists the library's subfolders from the bottom up where they form
# layers of their own: a file in one of them may include headers of the same
# or a lower one, never of a higher one (the layer_includes test holds it to
# that too). Without ORDER the subfolders may use each other.
function(orvena_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;ORDER" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # testing/ and start/ subfolders are separate targets of their own.
  list(FILTER srcs EXCLUDE REGEX "/(testing|start)/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(TARGET ${name} PROPERTY ORVENA_SUBFOLDER_ORDER "${ARG_ORDER}")
  set_property(GLOBAL APPEND PROPERTY ORVENA_LIBRARIES ${name})
endfunction()

# orvena_test_folder(<folder> [DEPS <targets>...] [WHOLE_ORDER <gtest patterns>...]
#                    [SHARED_ORDER <name>=<gtest filter>...]
#                    [SUBFOLDER_LABELS <subfolder>=<label>...])
# One test program per folder of tests/, built from every source in it and its
# subfolders (one per subsystem where the library holds several). Its tests
# carry the folder's name as their label; those matching a WHOLE_ORDER pattern
# (tests that take an order through the tray steps, minutes each) carry the
# label "whole-order" as well and a high cost, so that ctest starts them first.
# A SHARED_ORDER entry runs the tests its filter matches in one process, as
# the ctest test <name> (whole-order too): tests that compute their order
# once for the suite (SetUpTestSuite, a cache) compute it once for all of
# them, instead of once in each process.
# A SUBFOLDER_LABELS entry gives the tests of one subfolder (their suites, as
# its sources name them) a label of their own beside the folder's, so that a
# group can be run and timed on its own (ctest -L <label>).
function(orvena_test_folder folder)
  cmake_parse_arguments(ARG "" "" "DEPS;WHOLE_ORDER;SHARED_ORDER;SUBFOLDER_LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  # A stand-in library built from a test folder (document/pelion_stub) is a target of its own.
  list(FILTER srcs EXCLUDE REGEX "/[a-z]+_stub/")
  if(NOT srcs)
    return()
  endif()
  set(exe ${folder}_tests)
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} orvena_start orvena_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  set_target_properties(${exe} PROPERTIES BUILD_RPATH "${ORVENA_LAPACK_RPATH}")
  if(ORVENA_SANITIZE)
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
  endif()
  set(shared_filters "")
  foreach(entry IN LISTS ARG_SHARED_ORDER)
    orvena_split_entry("${entry}" "SHARED_ORDER entry '${entry}' is not <name>=<gtest filter>" name filter)
    list(APPEND shared_filters ${filter})
    add_test(NAME ${name} COMMAND ${exe} --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES LABELS "${folder};whole-order" COST 100000)
  endforeach()
  string(JOIN ":" shared ${shared_filters})
  if(ARG_WHOLE_ORDER)
    string(JOIN ":" long ${ARG_WHOLE_ORDER} ${shared_filters})
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${long}"
                         PROPERTIES LABELS ${folder})
    if(shared)
      set(long "${long}-${shared}")
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${long}"
                         PROPERTIES LABELS whole-order COST 100000)
    # The discovery passes one label only; a script that ctest reads after
    # the discovered tests gives those the folder's label as well.
    get_property(counter TARGET ${exe} PROPERTY CTEST_DISCOVERED_TEST_COUNTER)
    set(discovered "${CMAKE_CURRENT_BINARY_DIR}/${exe}[${counter}]_tests.cmake")
    set(relabel "${CMAKE_CURRENT_BINARY_DIR}/${exe}_whole_order_labels.cmake")
    file(WRITE "${relabel}" "if(EXISTS \"${discovered}\")
  file(STRINGS \"${discovered}\" lines REGEX \"^add_test[(][[]=[[]\")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE \"^add_test[(][[]=[[](.*)[]]=[]] .*\" \"\\\\1\" name \"\${line}\")
    set_tests_properties(\"\${name}\" PROPERTIES LABELS \"${folder};whole-order\")
  endforeach()
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${relabel}")
  else()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${folder})
  endif()
  if(ARG_SUBFOLDER_LABELS)
    orvena_label_subfolders(${folder} ${exe} ${ARG_SUBFOLDER_LABELS})
  endif()
endfunction()

# An argument entry "<key>=<value>" split into the two variables; `error`
# when it has no such shape.
function(orvena_split_entry entry error key_var value_var)
  if(NOT entry MATCHES "^([^=]+)=(.+)$")
    message(FATAL_ERROR "${error}")
  endif()
  set(${key_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${value_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# The tests of the folder's first discovery (not the whole-order ones) whose
# suite is defined in one of the given subfolders get the subfolder's label.
# A discovered name is "Suite.Test", or "Prefix/Suite.Test/Param" for a
# parameterised suite.
function(orvena_label_subfolders folder exe)
  set(body "")
  foreach(entry IN LISTS ARGN)
    orvena_split_entry("${entry}" "SUBFOLDER_LABELS entry '${entry}' is not <subfolder>=<label>" subfolder label)
    file(GLOB_RECURSE sub_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${subfolder}/*.cpp)
    # A suite added to a file already there reconfigures as well.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sub_srcs})
    set(suites "")
    foreach(src IN LISTS sub_srcs)
      file(STRINGS ${src} heads REGEX "^TEST(_F|_P)?[(][A-Za-z0-9_]+,")
      foreach(head IN LISTS heads)
        string(REGEX REPLACE "^TEST(_F|_P)?[(]([A-Za-z0-9_]+),.*" "\\2" suite "${head}")
        list(APPEND suites ${suite})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    if(NOT suites)
      message(FATAL_ERROR "SUBFOLDER_LABELS: no test suite in ${folder}/${CMAKE_MATCH_1}")
    endif()
    string(APPEND body "  set(\"suites_${label}\" ${suites})\n")
    set(labels ${labels} ${label})
  endforeach()
  set(discovered "${CMAKE_CURRENT_BINARY_DIR}/${exe}[1]_tests.cmake")
  set(relabel "${CMAKE_CURRENT_BINARY_DIR}/${exe}_subfolder_labels.cmake")
  file(WRITE "${relabel}" "if(EXISTS \"${discovered}\")
${body}  file(STRINGS \"${discovered}\" lines REGEX \"^add_test[(][[]=[[]\")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE \"^add_test[(][[]=[[](.*)[]]=[]] .*\" \"\\\\1\" name \"\${line}\")
    string(REGEX REPLACE \"^([^./]*/)?([^.]*)[.].*\" \"\\\\2\" suite \"\${name}\")
    foreach(label ${labels})
      list(FIND \"suites_\${label}\" \"\${suite}\" at)
      if(NOT at EQUAL -1)
        set_tests_properties(\"\${name}\" PROPERTIES LABELS \"${folder};\${label}\")
      endif()
    endforeach()
  endforeach()
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${relabel}")
endfunction()

# orvena_library(<name> [DEPS <targets>...])
# One library per layout folder. Sources are collected from the folder so that
# adding a class needs no CMake edit. DEPS are the libraries whose headers the
# folder includes (the layer_includes test holds it to that); a folder without
# sources yet becomes an INTERFACE target that links nothing.
function(orvena_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  set_property(GLOBAL APPEND PROPERTY ORVENA_LIBRARIES ${name})
endfunction()

# orvena_test_folder(<folder> [DEPS <targets>...])
# One test program per folder of tests/, built from every *_test.cpp there.
function(orvena_test_folder folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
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
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${folder})
endfunction()

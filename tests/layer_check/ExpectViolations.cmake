# cmake -DFIXTURE=<dir> -DWORK=<dir> -DCMAKE_DIR=<dir> [-DGENERATOR=<name>] -P ExpectViolations.cmake
# Configures the fixture tree, runs CheckLayers.cmake over its graph and fails
# unless the check fails and names exactly the faults planted in the fixture.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${FIXTURE}" -B "${WORK}" -G "${GENERATOR}" "-DORVENA_CMAKE_DIR=${CMAKE_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Configuring the fixture failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} "-DGRAPH=${WORK}/LayerGraph.cmake" -P "${CMAKE_DIR}/CheckLayers.cmake"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "CheckLayers passed a tree with planted faults:\n${report}")
endif()
set(expected
    "src/low/Low.cpp: includes \"high/High.h\" of high, which low does not link"
    "src/high/High.cpp: includes \"low/testing/Double.h\" of low_testing, which high does not link"
    "tests/Helper.h: includes \"high/High.h\" of high, which mid_tests does not link"
    "top: links the test-only library low_testing"
    "src/high/base/Base.h: includes \"high/top/Top.h\" of high/top, which lies above high/base"
    "5 include(s) or link(s) outside the stated layers")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "CheckLayers did not report\n  ${line}\nin:\n${report}")
  endif()
endforeach()
message(STATUS "CheckLayers reported the five planted faults and nothing else")

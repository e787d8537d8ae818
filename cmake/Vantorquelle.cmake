# Shared helpers for the per-subsystem libraries, the tests and the benchmarks.

set(VTQ_OCC_LIBS
  TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo TKPrim TKBO TKBool
  TKShHealing TKMesh TKFillet TKOffset TKFeat TKHLR TKService TKV3d TKOpenGl
  TKXSBase TKSTEP TKSTEPBase TKSTEPAttr TKSTEP209 TKSTL TKXDESTEP TKXCAF TKLCAF TKCDF TKCAF TKVCAF)

# vtq_add_library(<name> SOURCES ... DEPS ...)
# One static library per subsystem folder; OpenCASCADE headers are SYSTEM includes
# so that their warnings stay out of ours.
function(vtq_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A subsystem with no code yet: an interface target keeps the link graph whole.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} SYSTEM PUBLIC ${OpenCASCADE_INCLUDE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${VTQ_OCC_LIBS} ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/vtq_pch.h)
endfunction()

# vtq_add_gtest(<name> SOURCES ... LIBS ... [DISPLAY] [HEAVY <regex>] [SLOW <regex>])
# GoogleTest executable with a QApplication main. Without DISPLAY the tests run on Qt's
# offscreen platform; with DISPLAY they need an X server (the test script runs CTest
# under Xvfb) because they create the OpenCASCADE view.
# HEAVY: the tests whose CTest names match the regex carry the label "heavy" as well: whole
# random or real designs carved and exported, which the sanitizers make run for many minutes.
# They take ten minutes and more on a quiet machine, a run's usual limit on a busy one: theirs is
# 2,400 s.
# SLOW: tests of minutes that are not heavy. Heavy and slow tests start first in a parallel run
# (a fresh build has no record of the tests' times): begun last, one of them alone makes the
# run's tail.
function(vtq_add_gtest name)
  cmake_parse_arguments(ARG "DISPLAY" "HEAVY;SLOW" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PRIVATE vtq_testsupport ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE VTQ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_DISPLAY)
    set(env "VTQ_TEST_DISPLAY=1")
    set(labels "display")
  else()
    set(env "QT_QPA_PLATFORM=offscreen")
    set(labels "headless")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}")
  if(ARG_HEAVY OR ARG_SLOW)
    # The tests are listed only when CTest runs, and gtest_discover_tests flattens a list of
    # labels: they get the second one from a script CTest reads after the list.
    set(heavy "${ARG_HEAVY}")
    set(slow "${ARG_SLOW}")
    if(NOT heavy)
      set(heavy "^$")
    endif()
    if(NOT slow)
      set(slow "^$")
    endif()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_heavy.cmake")
    file(WRITE "${script}"
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  if(test MATCHES [==[${heavy}]==])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels};heavy\" TIMEOUT 2400 COST 1000)\n"
      "  elseif(test MATCHES [==[${slow}]==])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES COST 100)\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# vtq_add_qtest(<name> SOURCES ... LIBS ... [DISPLAY]): a Qt Test executable, one CTest entry.
function(vtq_add_qtest name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PRIVATE vtq_testsupport_qt ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE VTQ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  if(ARG_DISPLAY)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VTQ_TEST_DISPLAY=1" LABELS display)
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS headless)
  endif()
endfunction()

# snipora_unit_test(NAME SOURCES a.cpp ... LIBS lib ... [WIDGET])
# Unit tests run on the offscreen platform, so they run in parallel without a display.
# WIDGET tests need the real X display that scripts/test provides (one at a time).
function(snipora_unit_test name)
  cmake_parse_arguments(T "WIDGET" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test Qt5::Widgets)
  add_test(NAME ${name} COMMAND ${name})
  if(T_WIDGET)
    # Widget tests make the program's own start-up choices (no OpenGL driver).
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/programstart.cpp)
    target_link_libraries(${name} PRIVATE snipora_platform)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xdisplay
      ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  endif()
endfunction()

# snipora_e2e_test(NAME script.sh): bash test driving the real binary on its own X server.
function(snipora_e2e_test name script)
  add_test(NAME ${name} COMMAND bash ${script})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SNIPORA_BIN=$<TARGET_FILE:snipora>;SNIPORA_SRC=${CMAKE_SOURCE_DIR}"
    TIMEOUT 180 LABELS e2e SKIP_RETURN_CODE 77)
endfunction()

# VORN_SKIP_DIRS: folders (relative to the project root) left out of the
# build, for working on one piece while another is half-written.
set(VORN_SKIP_DIRS "" CACHE STRING "Folders left out of the build")

# Adds every direct subfolder of DIR that holds a CMakeLists.txt, in name order.
function(vorn_add_subdirs_in dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${child})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT rel IN_LIST VORN_SKIP_DIRS)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vorn_gtest(NAME [SERIAL] SOURCES... LIBS...): one GoogleTest executable, registered with ctest
# (SERIAL: its tests run alone, none of the others beside them).
# Every test program pins the locale (C.UTF-8), the time zone (UTC) and Qt's
# offscreen platform itself (cmake/test_environment.cpp), and knows the
# source folder (VORN_SOURCE_DIR) for its data. It sees the headers of its own
# folder and of the libraries it links.
function(vorn_gtest name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_environment.cpp)
  target_compile_definitions(${name} PRIVATE VORN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Its own folder's headers, as "tests/unit/gps/x.h"; the rest comes from T_LIBS.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vorn_library_includes(${name} ${folder})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RUN_SERIAL ${T_SERIAL}
    DISCOVERY_TIMEOUT 60)
endfunction()

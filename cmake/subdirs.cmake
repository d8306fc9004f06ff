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

# vorn_gtest(NAME SOURCES... LIBS...): one GoogleTest executable, registered with ctest.
# Widget tests run on Qt's offscreen platform; every test pins locale and time zone.
function(vorn_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC;VORN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

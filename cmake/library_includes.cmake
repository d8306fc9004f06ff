# vorn_library_includes(TARGET PREFIX): the headers of TARGET's source folder
# are included as "PREFIX/file.h" (PREFIX is the folder as includes spell it:
# "text", "gps", "platform/vcl/widgets", "tools/vorn-decode", ...).
#
# Each target gets a folder of its own under the build directory,
# include/TARGET, where PREFIX is a symbolic link to the source folder; that
# folder is the target's include directory (PUBLIC for a library, so that what
# links it sees it too; PRIVATE for a program). There is no include directory
# for the whole tree: a target sees the headers of its own folder and of the
# libraries it links, and an include across a line the layering forbids does
# not compile.
function(vorn_library_includes target prefix)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(link ${root}/${prefix})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

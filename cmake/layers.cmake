# Include roots per layer: a library sees only the source folders of its own
# layer and of the layers it links, so an include that points up fails to
# build. Each root holds symbolic links to the folders under src/.

# Adds a root to `target` (with `scope`) holding the folders given, paths
# relative to src/ ("text", "platform/posix").
function(tagclip_layer target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder}
           SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Like tagclip_layer, for the headers directly in each folder given and not
# its subfolders (the interfaces, without their backends).
function(tagclip_layer_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(folder IN LISTS ARGN)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS
         RELATIVE ${PROJECT_SOURCE_DIR}/src/${folder}
         ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    foreach(header IN LISTS headers)
      if(NOT IS_SYMLINK ${root}/${folder}/${header})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder}/${header}
             ${root}/${folder}/${header} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The two Windows programs, from the same objects: tagclip.exe for the
# command line and scripts (console subsystem) and tagclipw.exe to drop files
# on (GUI subsystem: no console window is ever opened). Each carries its
# version, icon and manifest, needs no DLL beyond the system's own, and is
# stripped in a release build.
enable_language(RC)

# The year in the copyright notice: that of the build.
string(TIMESTAMP TAGCLIP_COPYRIGHT_YEAR "%Y" UTC)
set(tagclip_resources ${PROJECT_SOURCE_DIR}/src/platform/win32/resources)
configure_file(${tagclip_resources}/version.h.in
               ${CMAKE_BINARY_DIR}/resources/tagclip_version.h @ONLY)

# The oldest Windows each program runs on, written into its PE header: the
# 32-bit one imports SetFilePointerEx and IsDBCSLeadByteEx (Windows 2000), the
# 64-bit one needs a 64-bit Windows (XP x64, 5.2).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tagclip_major 5)
  set(tagclip_minor 0)
else()
  set(tagclip_major 5)
  set(tagclip_minor 2)
endif()

# The resource compiler's dependencies are not scanned: an edited manifest or
# icon must rebuild the resources too.
set_source_files_properties(${tagclip_resources}/tagclip.rc PROPERTIES
  OBJECT_DEPENDS
  "${tagclip_resources}/tagclip.manifest;${tagclip_resources}/tagclip.ico")

add_executable(tagclipw WIN32 src/driver/main.cpp)
target_link_libraries(tagclipw PRIVATE tagclip_program)
foreach(program tagclip tagclipw)
  target_sources(${program} PRIVATE ${tagclip_resources}/tagclip.rc)
  target_include_directories(${program} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${tagclip_resources};${CMAKE_BINARY_DIR}/resources>)
  target_link_options(${program} PRIVATE
    -static -static-libgcc -static-libstdc++
    -Wl,--major-subsystem-version,${tagclip_major}
    -Wl,--minor-subsystem-version,${tagclip_minor}
    -Wl,--major-os-version,${tagclip_major}
    -Wl,--minor-os-version,${tagclip_minor}
    $<$<CONFIG:Release,MinSizeRel>:-s>)
endforeach()
target_compile_definitions(tagclipw PRIVATE $<$<COMPILE_LANGUAGE:RC>:TAGCLIP_GUI>)

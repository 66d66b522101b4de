# Run by `cmake --install`: the launcher and the file managers' actions,
# each naming the program by the absolute path it is installed at, so that
# they work in a session whose PATH lacks the install's bin folder (a
# per-user install in ~/.local). Set by the install rules: TAGCLIP_DATA (the
# source's data folder), TAGCLIP_WORK (a folder of the build), TAGCLIP_BINDIR,
# TAGCLIP_DATADIR and TAGCLIP_DOLPHIN_TYPE (FILE or PROGRAM).

set(program "${CMAKE_INSTALL_PREFIX}/${TAGCLIP_BINDIR}/tagclip")
# The desktop files, the Thunar command line and the shell take the path
# bare or in quotes; characters that each would read in its own way are
# refused rather than written in one form that one of them misreads.
if(program MATCHES "[\"'`$\\\\%&<>]")
  message(FATAL_ERROR "tagclip: the install prefix ${CMAKE_INSTALL_PREFIX} "
          "holds a character the launcher cannot name the program with "
          "(\" ' ` $ \\ % & < >)")
endif()
if(program MATCHES "[ \t]")
  set(quoted "\"${program}\"")
  set(shell_quoted "'${program}'")
else()
  set(quoted "${program}")
  set(shell_quoted "${program}")
endif()

# Each file from data/, its program named in place of the bare "tagclip".
function(tagclip_install_with_path source to type)
  file(READ "${TAGCLIP_DATA}/${source}" text)
  string(REPLACE "env TAGCLIP_NOTIFY=1 tagclip " "env TAGCLIP_NOTIFY=1 @@ "
         text "${text}")
  string(REPLACE "Dependencies=tagclip;" "Dependencies=@@;" text "${text}")
  if(source MATCHES "^nautilus/")
    string(REPLACE "@@" "${shell_quoted}" text "${text}")
  elseif(source MATCHES "^nemo/")
    # Nemo looks a dependency up on PATH unless it is a path itself.
    string(REPLACE "Dependencies=@@;" "Dependencies=${program};" text
           "${text}")
    string(REPLACE "@@" "${quoted}" text "${text}")
  else()
    string(REPLACE "@@" "${quoted}" text "${text}")
  endif()
  get_filename_component(name "${source}" NAME)
  set(made "${TAGCLIP_WORK}/${source}")
  file(WRITE "${made}" "${text}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${to}" TYPE ${type}
       FILES "${made}")
  # The install's list of what it put in place, which the function's scope
  # would keep to itself.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}"
      PARENT_SCOPE)
endfunction()

tagclip_install_with_path(tagclip.desktop "${TAGCLIP_DATADIR}/applications"
                          FILE)
tagclip_install_with_path(dolphin/tagclip.desktop
                          "${TAGCLIP_DATADIR}/kio/servicemenus"
                          ${TAGCLIP_DOLPHIN_TYPE})
tagclip_install_with_path(nemo/tagclip.nemo_action
                          "${TAGCLIP_DATADIR}/nemo/actions" FILE)
# Nautilus scripts and Thunar actions are per user: shipped for copying.
tagclip_install_with_path(nautilus/tagclip "${TAGCLIP_DATADIR}/tagclip/nautilus"
                          PROGRAM)
tagclip_install_with_path(thunar/tagclip.uca.xml
                          "${TAGCLIP_DATADIR}/tagclip/thunar" FILE)

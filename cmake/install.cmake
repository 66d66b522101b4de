# Where `cmake --install` puts the Linux program, its manual page, its
# desktop files and documents (GNUInstallDirs), and the Debian package CPack
# makes of the same tree (packaging/linux/make-package).
include(GNUInstallDirs)

# A Debian package wants the manual page and the change log compressed.
option(TAGCLIP_DEBIAN "Lay out the install tree as a Debian package" OFF)

if(PROJECT_VERSION)
  set(TAGCLIP_VERSION ${PROJECT_VERSION})
else()
  set(TAGCLIP_VERSION 0.1.0)
endif()
set(TAGCLIP_MAINTAINER "tagclip developers <tagclip@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(TAGCLIP_COPYRIGHT "2026 the tagclip developers")

install(TARGETS tagclip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program's icon (data/icons/make-icon takes it from the Windows one),
# and its small drawings for menus and panels.
install(FILES data/icons/tagclip.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
foreach(size 16 24)
  install(FILES data/icons/tagclip-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tagclip.png)
endforeach()
# The launcher and the file managers' actions name the program by the path
# it is installed at (cmake/desktop_files.cmake). KDE Dolphin reads service
# menus in kio/servicemenus since Frameworks 5.85, and runs one that is not
# owned by root (a per-user install) only when it is executable; the
# package's, owned by root, keeps the mode of a data file.
if(TAGCLIP_DEBIAN)
  set(TAGCLIP_DOLPHIN_TYPE FILE)
else()
  set(TAGCLIP_DOLPHIN_TYPE PROGRAM)
endif()
install(CODE "
  set(TAGCLIP_DATA \"${PROJECT_SOURCE_DIR}/data\")
  set(TAGCLIP_WORK \"${CMAKE_CURRENT_BINARY_DIR}/desktop-files\")
  set(TAGCLIP_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TAGCLIP_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(TAGCLIP_DOLPHIN_TYPE ${TAGCLIP_DOLPHIN_TYPE})
  include(\"${PROJECT_SOURCE_DIR}/cmake/desktop_files.cmake\")
")
install(FILES README.md README.ja.md docs/tagclip.ini.example
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The licence, as the repository states it, in Debian's copyright format:
# its short name, the holder from its copyright line, the text indented.
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE TAGCLIP_LICENSE_TEXT)
  string(REGEX REPLACE "\n+$" "" TAGCLIP_LICENSE_TEXT "${TAGCLIP_LICENSE_TEXT}")
  string(REGEX MATCH "^[^\n]*" TAGCLIP_LICENSE_NAME "${TAGCLIP_LICENSE_TEXT}")
  if(TAGCLIP_LICENSE_NAME MATCHES "^MIT( License)?$")
    set(TAGCLIP_LICENSE_NAME Expat)  # Debian's name for it
  else()
    string(REGEX REPLACE "[ \t]+" "-" TAGCLIP_LICENSE_NAME
           "${TAGCLIP_LICENSE_NAME}")
  endif()
  if(TAGCLIP_LICENSE_TEXT MATCHES "\nCopyright (\\([cC]\\) )?([^\n]*)")
    set(TAGCLIP_COPYRIGHT "${CMAKE_MATCH_2}")
  endif()
  # Blank lines inside a licence text are " .".
  string(REGEX REPLACE "\n\n" "\n.\n" TAGCLIP_LICENSE_TEXT
         "${TAGCLIP_LICENSE_TEXT}")
  string(REGEX REPLACE "\n" "\n " TAGCLIP_LICENSE_TEXT
         " ${TAGCLIP_LICENSE_TEXT}")
else()
  set(TAGCLIP_LICENSE_NAME "other")
  set(TAGCLIP_LICENSE_TEXT " No licence has been granted: all rights reserved.")
endif()
set(TAGCLIP_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/linux)
configure_file(${TAGCLIP_PACKAGING}/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TAGCLIP_DEBIAN)
  configure_file(${TAGCLIP_PACKAGING}/changelog.in changelog @ONLY)
  # -n: no name or time in the header, so the package is reproducible.
  foreach(doc tagclip.1 changelog)
    if(doc STREQUAL "tagclip.1")
      set(from ${PROJECT_SOURCE_DIR}/docs/tagclip.1)
    else()
      set(from ${CMAKE_CURRENT_BINARY_DIR}/changelog)
    endif()
    add_custom_command(OUTPUT ${doc}.gz
                       COMMAND gzip -9nc ${from} > ${doc}.gz
                       DEPENDS ${from} VERBATIM)
  endforeach()
  add_custom_target(tagclip_docs ALL DEPENDS tagclip.1.gz changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tagclip.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TAGCLIP_PACKAGING}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME tagclip)
else()
  install(FILES docs/tagclip.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tagclip)
set(CPACK_PACKAGE_VERSION ${TAGCLIP_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAGCLIP_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "HTML links and image tags for files, on the clipboard")
set(CPACK_PACKAGE_DESCRIPTION
    "Files dropped on tagclip, or passed to it, get an HTML snippet each: a
download link with the file's size for archives, an image tag with the
width and height browsers show for pictures (JPEG, PNG, GIF, BMP, WebP,
AVIF, HEIF, TIFF, ICO). The snippets go to the desktop clipboard, ready to
be pasted into a web page. The kinds and templates come from a settings
file. A launcher and Dolphin and Nemo actions come with it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The clipboard is reached through one of these tools.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xclip | xsel | wl-clipboard")
# A failure of a run the launcher or a file manager started is also told
# through notify-send; without it nothing else changes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# What `cmake --install` puts where, and the packages CPack makes of it.
#
# Linux (a .deb, or any prefix):
#   lib/quillmap/            quillmapgen, quillmap and libquillcore.so (the programs load the
#                            library from their own folder only)
#   share/quillmap/          source_normal.htm, folder1.gif, folder2.gif (read from the
#                            window's current directory; the command finds them here too)
#   bin/quillmapgen          a launcher that starts the window in share/quillmap
#   bin/quillmap             a symbolic link to the command
#   share/applications/      quillmapgen.desktop, starting the window as the launcher does
#   share/icons/hicolor/     the icon at 16 to 256 pixels
#   share/man/man1/          quillmap.1.gz, quillmapgen.1.gz
#   share/doc/quillmap/      copyright (Debian's machine-readable form), changelog.gz
# Windows (a .zip, and a setup program that installs the same files for the current user):
#   everything side by side in one folder, with readme.txt and LICENSE.txt.

# The template is assembled by the build (data/CMakeLists.txt); the pictures are copied there.
set(quillmap_data_files
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/source_normal.htm
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/folder1.gif
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/folder2.gif)

if(WIN32)
  install(TARGETS quillmapgen quillmap RUNTIME DESTINATION .)
  # The import library is for linking against the DLL, which nothing outside does.
  install(TARGETS quillcore RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  install(FILES ${quillmap_data_files} DESTINATION .)
  # Notepad before Windows 10 shows LF-only text as one line.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/readme.txt.in
                 ${PROJECT_BINARY_DIR}/packaging/readme.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/readme.txt DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)
else()
  include(GNUInstallDirs)
  set(QUILLMAP_INSTALL_PROGRAM_DIR lib/quillmap CACHE STRING
      "Folder (under the prefix) of the program and its library")
  set(QUILLMAP_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quillmap CACHE STRING
      "Folder (under the prefix) of the page template and the pictures")

  install(TARGETS quillmapgen quillmap RUNTIME DESTINATION ${QUILLMAP_INSTALL_PROGRAM_DIR})
  # The command finds the data folder from its own, wherever the prefix lies.
  file(RELATIVE_PATH data_from_program /prefix/${QUILLMAP_INSTALL_PROGRAM_DIR}
       /prefix/${QUILLMAP_INSTALL_DATA_DIR})
  set_target_properties(quillmap PROPERTIES QUILLMAP_DATA_FROM_PROGRAM "${data_from_program}/")
  install(TARGETS quillcore LIBRARY DESTINATION ${QUILLMAP_INSTALL_PROGRAM_DIR})
  install(FILES ${quillmap_data_files} DESTINATION ${QUILLMAP_INSTALL_DATA_DIR})
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/frontend/icons/quillmapgen-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME quillmapgen.png)
  endforeach()

  # Manual pages and the changelog, compressed as Debian wants them (gzip -9, no name or time
  # stored, so the bytes are the same in every build).
  set(docs_dir ${PROJECT_BINARY_DIR}/packaging)
  set(compressed_docs)
  foreach(page quillmap.1 quillmapgen.1)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${docs_dir}/${page} @ONLY)
  endforeach()
  foreach(doc quillmap.1 quillmapgen.1 changelog)
    set(source ${docs_dir}/${doc})
    if(doc STREQUAL changelog)
      set(source ${PROJECT_SOURCE_DIR}/packaging/changelog)
    endif()
    add_custom_command(OUTPUT ${docs_dir}/${doc}.gz
      COMMAND gzip -9 -n -c ${source} > ${docs_dir}/${doc}.gz
      DEPENDS ${source} VERBATIM)
    list(APPEND compressed_docs ${docs_dir}/${doc}.gz)
  endforeach()
  add_custom_target(quillmap_docs ALL DEPENDS ${compressed_docs})
  install(FILES ${docs_dir}/quillmap.1.gz ${docs_dir}/quillmapgen.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${docs_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmap)

  # The launcher and the desktop entry name absolute folders, so they are written when the
  # prefix is known: at install time (`cmake --install --prefix` may differ from the
  # configured one).
  install(CODE "
    set(QUILLMAP_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
    set(QUILLMAP_SCRATCH_DIR [[${PROJECT_BINARY_DIR}/packaging]])
    set(QUILLMAP_PROGRAM_DIR [[${QUILLMAP_INSTALL_PROGRAM_DIR}]])
    set(QUILLMAP_DATA_DIR [[${QUILLMAP_INSTALL_DATA_DIR}]])
    set(QUILLMAP_BIN_DIR [[${CMAKE_INSTALL_BINDIR}]])
    set(QUILLMAP_APPLICATIONS_DIR [[${CMAKE_INSTALL_DATADIR}/applications]])
    include([[${PROJECT_SOURCE_DIR}/cmake/QuillmapInstallLaunchers.cmake]])
  ")
endif()

# -- packages --------------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME quillmap)
set(CPACK_PACKAGE_VENDOR "Quillmap")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Under 80 characters, as Debian's tools want the synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Turn exported browser bookmarks into a page of folders that open and close")
set(QUILLMAP_PACKAGE_CONTACT "Quillmap maintainers <maintainers@quillmap.invalid>" CACHE STRING
    "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT ${QUILLMAP_PACKAGE_CONTACT})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME quillmap-${PROJECT_VERSION}-windows-x64)
  # Unpacking gives one folder holding everything.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The setup program (NSIS, Debian's nsis): our own script, packaging/NSIS.template.in, in place
  # of CPack's, which makes a 32-bit program that wants an administrator. The setup program's
  # name is set per package in QuillmapPackageWindows.cmake.
  set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging ${CMAKE_MODULE_PATH})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QuillmapPackageWindows.cmake)
  set(CPACK_NSIS_DISPLAY_NAME Quillmap)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/frontend/icons/quillmapgen.ico)
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # CPack puts the summary above this as the first line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Drop a bookmarks HTML file, as browsers export it, on Quillmap's small
always-on-top window: a folder Quillmap appears beside the file, holding
Quillmap.htm, a page that shows the bookmarks as a tree, and its two folder
pictures. The command quillmap does the same for the files it is given, from
a terminal or a script.")
  # dpkg-shlibdeps (dpkg-dev) names the packages of the libraries the programs link: libc,
  # libstdc++ and Qt 6; called from QuillmapPackageDepends.cmake, without CPack's ldconfig calls.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QuillmapPackageDepends.cmake)
  set(CPACK_QUILLMAP_SCRATCH_DIR ${PROJECT_BINARY_DIR}/packaging)
  set(CPACK_QUILLMAP_LINKED_FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quillmapgen
      ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quillmap ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libquillcore.so)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

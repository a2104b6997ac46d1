# Read by CPack before it makes a package (CPACK_PROJECT_CONFIG_FILE). For the .deb it names
# the packages of the libraries that the programs link (libc, libstdc++, Qt 6) with
# dpkg-shlibdeps, as CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS would. CPack's option is not
# used because it also adds ldconfig calls to the package's scripts for any shared library it
# finds under /usr/lib, and the only one here is private to the programs (/usr/lib/quillmap),
# which no ldconfig run is for.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(QUILLMAP_SHLIBDEPS dpkg-shlibdeps)
if(NOT QUILLMAP_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to make the .deb")
endif()
# dpkg-shlibdeps wants a Debian source tree around it: an empty control file is enough.
set(work "${CPACK_QUILLMAP_SCRATCH_DIR}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(
  COMMAND "${QUILLMAP_SHLIBDEPS}" -O --ignore-missing-info ${CPACK_QUILLMAP_LINKED_FILES}
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")

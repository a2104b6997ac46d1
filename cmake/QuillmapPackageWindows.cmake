# Read by CPack once for each Windows package (CPACK_GENERATOR names the one being made): the
# setup program is named apart from the .zip, and holds the files without the .zip's top folder.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "quillmap-${CPACK_PACKAGE_VERSION}-windows-x64-setup")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()

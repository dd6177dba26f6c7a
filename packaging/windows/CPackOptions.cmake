# Read by CPack before each generator of the Windows tree (cmake/WindowsPackaging.cmake): the
# installer is told apart from the zip by its name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()

# Read by CPack before each generator of the Windows tree (cmake/WindowsPackaging.cmake).

# The installer is told apart from the zip by its name.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()

# Strip writes SOURCE_DATE_EPOCH into the program's PE header, and each generator strips its own
# copy: at one time, both packages hold the same bytes. It is the last commit's; outside a git
# clone, the time of the link, which the linker wrote there first.
include(${CPACK_QM_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(TIMESTAMP "${CPACK_QM_PROGRAM}" qm_link_time "%s" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${qm_link_time}")
endif()

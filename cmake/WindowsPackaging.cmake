# The Windows packages (make windows-package, or the package target of the Windows tree): a zip
# of quillmere.exe with its README and licence, and an installer built by NSIS that installs for
# the current user only, without administrator rights (packaging/windows/NSIS.template.in).
#
#   quillmere-<version>-win64.zip        quillmere-<version>-win64/ with the three files
#   quillmere-<version>-win64-setup.exe  setup.exe [/S] [/D=folder]; Uninstall.exe [/S]

# The texts as a Windows user opens them: CRLF line ends, and UTF-8 with a byte-order mark, so
# that Notepad before Windows 10 shows the README's Chinese too.
string(ASCII 239 187 191 qm_utf8_bom)
foreach(qm_text IN ITEMS README.md:README.txt LICENSE:LICENSE.txt)
  string(REPLACE ":" ";" qm_text "${qm_text}")
  list(GET qm_text 0 qm_source)
  list(GET qm_text 1 qm_target)
  file(READ ${PROJECT_SOURCE_DIR}/${qm_source} qm_content)
  string(REPLACE "\r\n" "\n" qm_content "${qm_content}")
  string(REPLACE "\n" "\r\n" qm_content "${qm_content}")
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/${qm_target} "${qm_utf8_bom}${qm_content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/${qm_source})
endforeach()

# One flat folder: what the zip holds is what the installer puts in the install folder.
install(TARGETS quillmere RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
        DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compute and compare MD5 digests of files and strings")
set(CPACK_PACKAGE_FILE_NAME quillmere-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The installer's own script, in place of CPack's, which asks for administrator rights.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
# The installer's name (…-setup.exe), and the packages' time (cmake/SourceDateEpoch.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/CPackOptions.cmake)
# The program the packages strip, whose link time they keep (CPackOptions.cmake).
set(CPACK_QM_PROGRAM ${CMAKE_BINARY_DIR}/quillmere.exe)

# The folder's name under %LOCALAPPDATA%\Programs, the Start menu's and the uninstall key's.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quillmere)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quillmere)
set(CPACK_NSIS_PACKAGE_NAME "Quillmere ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME Quillmere)
set(CPACK_NSIS_INSTALLED_ICON_NAME quillmere.exe)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MUI_ICON ${QM_ICO})
set(CPACK_NSIS_MUI_UNIICON ${QM_ICO})

# What the package target makes, for the tests (the installer's name is CPackOptions.cmake's),
# taken before CPack's module writes its source package's name over CPACK_PACKAGE_FILE_NAME.
set(QM_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
set(QM_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}-setup.exe)

include(${PROJECT_SOURCE_DIR}/cmake/ReproduciblePackages.cmake)
include(CPack)

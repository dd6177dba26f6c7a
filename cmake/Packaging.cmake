# The Debian package (make package): what `cmake --install` puts under /usr, with the
# copyright and changelog files Debian asks for. Library dependencies come from
# dpkg-shlibdeps; only the CJK font, which nothing links, is named by hand.

# Debian's copyright file, in its machine-readable form, carries the licence's own text.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE qm_license)
string(STRIP "${qm_license}" qm_license)
string(REGEX REPLACE "\n\n+" "\n.\n" qm_license "${qm_license}")
string(REPLACE "\n" "\n " qm_license "${qm_license}")
set(QM_COPYRIGHT ${CMAKE_BINARY_DIR}/packaging/copyright)
file(WRITE ${QM_COPYRIGHT}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Quillmere\n\n"
  "Files: *\n"
  "Copyright: 2026 the Quillmere developers\n"
  "License: MIT\n ${qm_license}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

set(QM_PACKAGE_MAINTAINER "The Quillmere developers <developers@quillmere.org>"
    CACHE STRING "Maintainer field of the Debian package")

# Debian's changelog, one entry per release the metainfo lists, so the two never disagree.
set(QM_METAINFO ${CMAKE_SOURCE_DIR}/packaging/org.quillmere.Quillmere.metainfo.xml)
file(STRINGS ${QM_METAINFO} qm_releases REGEX "<release version=\"[^\"]+\" date=\"[^\"]+\"")
if(NOT qm_releases MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "${QM_METAINFO} lists no release ${PROJECT_VERSION}")
endif()
set(qm_changelog "")
foreach(release IN LISTS qm_releases)
  string(REGEX REPLACE ".*version=\"([^\"]+)\" date=\"([^\"]+)\".*" "\\1;\\2" release "${release}")
  list(GET release 0 qm_version)
  list(GET release 1 qm_date)
  execute_process(COMMAND date -u -R -d "${qm_date} 00:00:00" OUTPUT_VARIABLE qm_date
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND qm_changelog "quillmere (${qm_version}) unstable; urgency=medium\n\n"
         "  * Release ${qm_version}.\n\n -- ${QM_PACKAGE_MAINTAINER}  ${qm_date}\n\n")
endforeach()
string(STRIP "${qm_changelog}" qm_changelog)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/changelog "${qm_changelog}\n")
set(QM_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${QM_CHANGELOG} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QM_METAINFO})

# Not CMAKE_INSTALL_DOCDIR: that one is named after the project, not the package.
install(FILES ${QM_COPYRIGHT} ${QM_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmere)

set(QM_MANPAGE ${CMAKE_BINARY_DIR}/packaging/quillmere.1.gz)
execute_process(COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/quillmere.1
                OUTPUT_FILE ${QM_MANPAGE} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/quillmere.1)
install(FILES ${QM_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compute and compare MD5 digests of files and strings")
set(CPACK_PACKAGE_DESCRIPTION
    "Drop any file on the main window, or type a string, and Quillmere adds a\n"
    "line with its MD5 digest (RFC 1321) in 32 upper-case hexadecimal digits.\n"
    "A second window tells whether two digest texts are the same, with or\n"
    "without regard to letter case.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the windows ask for after SimSun: Noto Sans Mono CJK SC, then WenQuanYi Zen Hei.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-zenhei")
# Qt's own texts (edit menus, message box buttons) in the user's language; Qt's Wayland
# platform, without which a Wayland session with no Xwayland cannot show the windows.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")

include(${CMAKE_SOURCE_DIR}/cmake/ReproduciblePackages.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
include(CPack)

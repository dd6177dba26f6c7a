# CPack's post-build script. A .deb is an ar archive whose members CPack writes with the
# umask's modes, and a zip's entries hold the local time of the build's time zone: Debian's
# strip-nondeterminism sets both to what the same commit always gives (its ar handler is
# optional, so it is named).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
find_program(QM_STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT QM_STRIP_NONDETERMINISM)
  message(FATAL_ERROR "strip-nondeterminism not found: run scripts/install-deps.sh")
endif()
foreach(qm_package IN LISTS CPACK_PACKAGE_FILES)
  if(qm_package MATCHES "\\.deb$")
    set(qm_options --type ar --normalizers=+ar)
  elseif(qm_package MATCHES "\\.zip$")
    set(qm_options --type zip)
  else()
    continue()
  endif()
  execute_process(COMMAND ${QM_STRIP_NONDETERMINISM} ${qm_options}
                          --timestamp $ENV{SOURCE_DATE_EPOCH} ${qm_package}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

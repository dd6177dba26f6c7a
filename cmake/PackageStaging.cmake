# CPack's pre-build script: the staged files, before any generator reads them, all carry
# SOURCE_DATE_EPOCH as their time (the stripped program's is the time strip ran) and the modes
# a package installs with, whatever the umask they were made under.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
file(GLOB_RECURSE qm_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
if(qm_staged)
  execute_process(COMMAND chmod u=rwX,go=rX ${qm_staged} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${qm_staged}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

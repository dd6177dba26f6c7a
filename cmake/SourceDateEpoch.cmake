# Run by CPack before each generator (CPACK_PROJECT_CONFIG_FILE): without a SOURCE_DATE_EPOCH
# from the build, the packages' time is the last commit's. In a tree that is not a git clone
# it stays unset, and the packages carry the time they were made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_QM_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE qm_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE qm_git_status ERROR_QUIET)
  if(qm_git_status EQUAL 0 AND qm_commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${qm_commit_time}")
  endif()
endif()

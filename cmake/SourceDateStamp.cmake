# Run on every build of the Windows tree: OUT holds the SOURCE_DATE_EPOCH the build was given,
# and is rewritten only when that changes, so that the program is linked again, with the new
# time in its PE header, exactly when the commit's time is another.
#
#   cmake -DOUT=file -P cmake/SourceDateStamp.cmake
set(qm_stamp "$ENV{SOURCE_DATE_EPOCH}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" qm_old_stamp)
  if(qm_old_stamp STREQUAL qm_stamp)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${qm_stamp}")

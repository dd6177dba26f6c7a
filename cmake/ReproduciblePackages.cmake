# Included by both trees' packaging rules before CPack: the same commit gives the same package
# bytes, whatever the build's folder, time, user, umask, time zone and locale.
#
# The time is SOURCE_DATE_EPOCH, the last commit's unless the build gives one (the Makefile
# exports it; cmake/SourceDateEpoch.cmake asks git at packaging time otherwise). CPack puts it
# on the files it archives itself; the staged files get it too, for NSIS, which stores each
# file's own time (cmake/PackageStaging.cmake). What no option of CPack fixes is put right by
# Debian's strip-nondeterminism once the packages exist (cmake/PackageFiles.cmake).

# A umask of 077 would otherwise give the staged folders, and so the packages', mode 700.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_QM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStaging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageFiles.cmake)

# The source lists, for the main build (CMakeLists.txt) and the fuzz build (tests/fuzz): globs,
# so that a file added or renamed in a folder needs no edit here.
#
#   QM_PLATFORM_CORE_SOURCES  the layer's backend-neutral core (platform/)
#   QM_POSIX_SOURCES          the system calls of a POSIX system (platform/posix/)
#   QM_QT_SOURCES             the Qt backend (platform/qt/), without its entry point
#   QM_WIN32_SOURCES          the Win32 backend (platform/win32/), without its entry point
#   QM_QT_ENTRY_POINT, QM_WIN32_ENTRY_POINT  each backend's main, for the executable alone
#   QM_PROGRAM_SOURCES        the program: engine, jobs, windows, start-up
get_filename_component(qm_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

file(GLOB QM_PLATFORM_CORE_SOURCES CONFIGURE_DEPENDS ${qm_root}/platform/*.cpp)
file(GLOB QM_POSIX_SOURCES CONFIGURE_DEPENDS ${qm_root}/platform/posix/*.cpp)
foreach(qm_backend IN ITEMS qt win32)
  string(TOUPPER ${qm_backend} qm_name)
  file(GLOB QM_${qm_name}_SOURCES CONFIGURE_DEPENDS ${qm_root}/platform/${qm_backend}/*.cpp)
  set(QM_${qm_name}_ENTRY_POINT ${qm_root}/platform/${qm_backend}/EntryPoint.cpp)
  list(REMOVE_ITEM QM_${qm_name}_SOURCES ${QM_${qm_name}_ENTRY_POINT})
endforeach()
file(GLOB QM_PROGRAM_SOURCES CONFIGURE_DEPENDS ${qm_root}/engine/*.cpp ${qm_root}/jobs/*.cpp
     ${qm_root}/ui/*.cpp ${qm_root}/app/*.cpp)

# The Windows build, included by the top-level CMakeLists.txt when the target system is Windows
# (cmake/toolchains/mingw-w64-x86_64.cmake): the platform layer's Win32 backend and the portable
# tests as one Windows test binary, which CTest runs under Wine in a prefix of the build tree, and
# the Windows benchmark binary that make bench runs under Wine.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

option(QM_WERROR "Treat warnings as errors" OFF)
option(QM_BUILD_TESTS "Build the tests" ON)
option(QM_BUILD_BENCH "Build the benchmarks" ON)
set(QM_GOOGLETEST_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources (Debian's googletest package), built with the cross compiler")

find_package(Threads REQUIRED)

if(QM_BUILD_TESTS)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Before the warning flags below: GoogleTest is built with its own.
  add_subdirectory(${QM_GOOGLETEST_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(QM_WERROR)
  add_compile_options(-Werror)
endif()
# The ANSI calls by name (CreateFileA), on Windows Vista and later; no min/max macros.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0600)

include(${PROJECT_SOURCE_DIR}/cmake/LayoutResources.cmake)
# No binary resource is embedded: MAINICON is a real icon in the resource script.
set(QM_BINARY_CPP ${CMAKE_BINARY_DIR}/generated/BinaryResources.cpp)
add_custom_command(
  OUTPUT ${QM_BINARY_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${QM_BINARY_CPP} -DRESOURCES= -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBinary.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/EmbedBinary.cmake
  COMMENT "Embedding binary resources"
  VERBATIM)

# The platform layer: its backend-neutral core and the Win32 backend, chosen here. The
# backend's api/ folder tells the contract what a control holds (a window).
file(GLOB QM_PLATFORM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.cpp
     ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)
list(FILTER QM_PLATFORM_SOURCES EXCLUDE REGEX ".*/platform/win32/EntryPoint\\.cpp$")
add_library(quillmere_platform STATIC ${QM_PLATFORM_SOURCES})
target_include_directories(quillmere_platform PUBLIC ${PROJECT_SOURCE_DIR}
                           ${PROJECT_SOURCE_DIR}/platform/win32/api)
target_link_libraries(quillmere_platform PUBLIC Threads::Threads)
target_link_libraries(quillmere_platform PRIVATE comctl32 shell32 user32 gdi32)

# The program (engine, jobs, windows, start-up) links only the layer, as on Linux.
file(GLOB QM_PROGRAM_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/*.cpp
     ${PROJECT_SOURCE_DIR}/jobs/*.cpp ${PROJECT_SOURCE_DIR}/ui/*.cpp ${PROJECT_SOURCE_DIR}/app/*.cpp)
add_library(quillmere_program STATIC ${QM_PROGRAM_SOURCES})
target_link_libraries(quillmere_program PUBLIC quillmere_platform)
target_sources(quillmere_program INTERFACE ${QM_LAYOUT_CPP} ${QM_BINARY_CPP})

# The program's icon, version block and manifest.
enable_language(RC)
add_subdirectory(packaging/windows)

# quillmere.exe: one file, statically linked, a GUI program (-mwindows), with its icon,
# version block and manifest.
add_executable(quillmere WIN32 ${PROJECT_SOURCE_DIR}/platform/win32/EntryPoint.cpp
               $<TARGET_OBJECTS:quillmere_resources>)
target_link_libraries(quillmere PRIVATE quillmere_program)
# The linker writes SOURCE_DATE_EPOCH (the commit's time, from the Makefile) into the PE header:
# a tree built before the last commit links the program again rather than keep the old time.
set(QM_SOURCE_DATE_STAMP ${CMAKE_BINARY_DIR}/source-date-epoch)
add_custom_target(quillmere_source_date
  COMMAND ${CMAKE_COMMAND} -DOUT=${QM_SOURCE_DATE_STAMP} -P ${PROJECT_SOURCE_DIR}/cmake/SourceDateStamp.cmake
  BYPRODUCTS ${QM_SOURCE_DATE_STAMP} VERBATIM)
add_dependencies(quillmere quillmere_source_date)
set_property(TARGET quillmere APPEND PROPERTY LINK_DEPENDS ${QM_SOURCE_DATE_STAMP})

# The zip and the installer.
include(${PROJECT_SOURCE_DIR}/cmake/WindowsPackaging.cmake)

if(QM_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
if(QM_BUILD_BENCH)
  add_subdirectory(bench/windows)
endif()

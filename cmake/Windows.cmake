# The Windows build, included by the top-level CMakeLists.txt when the target system is Windows
# (cmake/toolchains/mingw-w64-x86_64.cmake): the platform layer's Win32 backend and the portable
# tests as one Windows test binary, which CTest runs under Wine in a prefix of the build tree.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

option(QM_WERROR "Treat warnings as errors" OFF)
option(QM_BUILD_TESTS "Build the tests" ON)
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

# The platform layer: its backend-neutral core and the Win32 backend, chosen here.
file(GLOB QM_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/win32/*.cpp)
add_library(quillmere_platform STATIC ${QM_WIN32_SOURCES}
            ${PROJECT_SOURCE_DIR}/platform/DropNames.cpp)
target_include_directories(quillmere_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quillmere_platform PUBLIC Threads::Threads)

# The engine, without the main window's DigestFile (engine/DigestFile.cpp), which needs the
# forms of the Win32 backend.
add_library(quillmere_engine STATIC ${PROJECT_SOURCE_DIR}/engine/Xmd5.cpp)
target_link_libraries(quillmere_engine PUBLIC quillmere_platform)

# The program's icon, version block and manifest.
enable_language(RC)
add_subdirectory(packaging/windows)

if(QM_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

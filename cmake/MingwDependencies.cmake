# Third-party pieces of the Windows cross build, taken from the Debian packages of the build
# machine: no MinGW builds of them exist here.
#
# - nlohmann/json, spdlog, fmt and stb (the picture loader) are header-only for MinGW. They live
#   in /usr/include together with glibc's headers, so the cross compiler gets a folder that links
#   to those four and nothing else; spdlog and fmt are used in their header-only forms.
# - GoogleTest is compiled for MinGW from its sources.
#
# The project's find_package() calls stay as they are: each package's <Name>_DIR points at a
# small config file below that names the targets made here.

set(_headers ${CMAKE_BINARY_DIR}/mingw-include)
file(MAKE_DIRECTORY ${_headers})
foreach(_library nlohmann spdlog fmt stb)
    if(NOT IS_DIRECTORY /usr/include/${_library})
        message(FATAL_ERROR "/usr/include/${_library} is missing: run scripts/setup.sh")
    endif()
    file(CREATE_LINK /usr/include/${_library} ${_headers}/${_library} SYMBOLIC)
endforeach()

add_library(quibex_mingw_headers INTERFACE)
# SYSTEM: their own warnings are not ours to fix.
target_include_directories(quibex_mingw_headers SYSTEM INTERFACE ${_headers})
# Wide file names: the log folder lies in the user's profile, whose name may be any text.
target_compile_definitions(quibex_mingw_headers INTERFACE SPDLOG_HEADER_ONLY FMT_HEADER_ONLY
                                                          SPDLOG_WCHAR_FILENAMES)

set(_configs ${CMAKE_BINARY_DIR}/mingw-packages)
file(WRITE ${_configs}/nlohmann_json/nlohmann_jsonConfig.cmake [=[
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json ALIAS quibex_mingw_headers)
endif()
]=])
set(nlohmann_json_DIR ${_configs}/nlohmann_json CACHE PATH "" FORCE)

if(QUIBEX_BUILD_TESTS)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
        message(FATAL_ERROR "/usr/src/googletest is missing: run scripts/setup.sh")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # GoogleTest's own sources do not pass the project's warning flags; they get none.
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # The targets exist now; find_package(GTest) only has to say so.
    file(WRITE ${_configs}/GTest/GTestConfig.cmake "")
    set(GTest_DIR ${_configs}/GTest CACHE PATH "" FORCE)
endif()

# Listing the test cases means running each test binary under Wine. At build time that would
# use whatever Wine prefix the build happens to see (the user's own ~/.wine by default), so
# the listing waits for ctest, which runs inside the prepared throw-away prefix.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# No precompiled headers here: with header-only spdlog and fmt the MinGW header is some 190 MB,
# and loading it made every source file compile several times slower than without it.
set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)

# The Windows setup program, dist/Vorsel-Quibex-Setup-v<version>.exe in the build folder, built
# with the programs whenever makensis is there (scripts/setup.sh --windows installs it).
# Signing: set QUIBEX_SIGN_CERT (PEM certificate, chain included) and QUIBEX_SIGN_KEY (its PEM
# private key); the build then signs VorselQuibex.exe, VorselQuibex.com and the setup program
# with osslsigncode.
set(QUIBEX_SIGN_CERT "" CACHE FILEPATH "PEM certificate that signs the Windows programs (empty: unsigned)")
set(QUIBEX_SIGN_KEY "" CACHE FILEPATH "PEM private key of QUIBEX_SIGN_CERT")
find_program(QUIBEX_MAKENSIS makensis)
find_program(QUIBEX_OSSLSIGNCODE osslsigncode)
if(NOT QUIBEX_MAKENSIS)
    message(STATUS "makensis not found: the setup program is not built")
    return()
endif()

set(QUIBEX_SETUP_EXE ${CMAKE_BINARY_DIR}/dist/Vorsel-Quibex-Setup-v${PROJECT_VERSION}.exe)
file(GLOB_RECURSE quibex_setup_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/*
     ${PROJECT_SOURCE_DIR}/resources/* ${PROJECT_SOURCE_DIR}/packaging/windows/*)
add_custom_command(
    OUTPUT ${QUIBEX_SETUP_EXE}
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DVERSION=${PROJECT_VERSION} -DOUTFILE=${QUIBEX_SETUP_EXE}
            -DMAKENSIS=${QUIBEX_MAKENSIS} -DOSSLSIGNCODE=${QUIBEX_OSSLSIGNCODE}
            -DSIGN_CERT=${QUIBEX_SIGN_CERT} -DSIGN_KEY=${QUIBEX_SIGN_KEY}
            -P ${PROJECT_SOURCE_DIR}/packaging/windows/build_setup.cmake
    DEPENDS vorsel-quibex vorsel-quibex-console ${quibex_setup_inputs}
    COMMENT "Building the setup program"
    VERBATIM)
add_custom_target(setup ALL DEPENDS ${QUIBEX_SETUP_EXE})

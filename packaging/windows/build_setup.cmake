# Builds the Windows setup program from a cross build (the "setup" target runs this):
# installs the build into a staging folder, signs the programs when a certificate is
# configured, writes the file lists, runs makensis and signs the result.
# Variables: BUILD_DIR SOURCE_DIR VERSION OUTFILE MAKENSIS [OSSLSIGNCODE SIGN_CERT SIGN_KEY]
#   [WORK_DIR]  staging and file lists (default: <BUILD_DIR>/setup)
#   [PROGRAM]   installed as VorselQuibex.exe in place of the build's own (the tests' next version)
if(NOT WORK_DIR)
    set(WORK_DIR ${BUILD_DIR}/setup)
endif()
set(stage ${WORK_DIR}/stage)
set(lists ${WORK_DIR})
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
if(PROGRAM)
    file(COPY_FILE ${PROGRAM} ${stage}/VorselQuibex.exe)
endif()

# Signs a file in place when a certificate is configured (sign.cmake says how).
function(quibex_sign file)
    if(NOT SIGN_CERT)
        return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DFILE=${file} -DSIGN_CERT=${SIGN_CERT}
                            -DSIGN_KEY=${SIGN_KEY} -DOSSLSIGNCODE=${OSSLSIGNCODE}
                            -P ${SOURCE_DIR}/packaging/windows/sign.cmake
                    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

quibex_sign(${stage}/VorselQuibex.exe)
quibex_sign(${stage}/VorselQuibex.com)
execute_process(COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DOUT=${lists}
                        -P ${SOURCE_DIR}/packaging/windows/file_lists.cmake
                COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(out_dir ${OUTFILE} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(COMMAND ${MAKENSIS} -V2 -DVERSION=${VERSION} -DSTAGE=${stage} -DLISTS=${lists}
                        -DOUTFILE=${OUTFILE} ${SOURCE_DIR}/packaging/windows/setup.nsi
                COMMAND_ERROR_IS_FATAL ANY)
quibex_sign(${OUTFILE})

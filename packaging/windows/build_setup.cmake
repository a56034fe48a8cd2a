# Builds the Windows setup program from a cross build (the "setup" target runs this):
# installs the build into a staging folder, signs the programs when a certificate is
# configured, writes the file lists, runs makensis and signs the result.
# Variables: BUILD_DIR SOURCE_DIR VERSION OUTFILE MAKENSIS [OSSLSIGNCODE SIGN_CERT SIGN_KEY]
set(stage ${BUILD_DIR}/setup/stage)
set(lists ${BUILD_DIR}/setup)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)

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

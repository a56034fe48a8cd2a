# Signs one Windows program in place with osslsigncode (Authenticode, SHA-256 digest):
#   cmake -DFILE=<program> -DSIGN_CERT=<PEM certificate> -DSIGN_KEY=<PEM key>
#         [-DOSSLSIGNCODE=<path>] -P sign.cmake
# The certificate file may hold the chain after the signing certificate.
if(NOT OSSLSIGNCODE)
    find_program(OSSLSIGNCODE osslsigncode)
endif()
if(NOT FILE OR NOT SIGN_CERT OR NOT SIGN_KEY OR NOT OSSLSIGNCODE)
    message(FATAL_ERROR "sign.cmake needs FILE, SIGN_CERT, SIGN_KEY and osslsigncode")
endif()
# Written beside the program and renamed over it: a failed signing never leaves half a file.
execute_process(COMMAND ${OSSLSIGNCODE} sign -certs ${SIGN_CERT} -key ${SIGN_KEY}
                        -n "Vorsel Quibex" -h sha256 -in ${FILE} -out ${FILE}.signing
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    file(REMOVE ${FILE}.signing)
    message(FATAL_ERROR "signing ${FILE} failed: ${output}")
endif()
file(RENAME ${FILE}.signing ${FILE})

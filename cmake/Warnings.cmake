# quibex_warnings(target): warnings for project code only (third-party headers are system includes).
# With QUIBEX_WERROR (./test.sh turns it on in CI) any of them fails the build.
function(quibex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor)
    if(QUIBEX_WERROR)
        # C++ only: the resource compiler of the Windows build sees these options too.
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
    endif()
endfunction()

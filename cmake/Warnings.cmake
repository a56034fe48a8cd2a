# quibex_warnings(target): warnings for project code only (third-party headers are system includes).
function(quibex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor)
endfunction()

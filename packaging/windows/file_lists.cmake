# Writes the setup program's two file lists from the staged install tree:
#   install_files.nsh    SetOutPath/File for every file, folder by folder
#   uninstall_files.nsh  Delete for exactly those files, then RMDir for their folders, deepest
#                        first: the uninstaller removes what the setup put there and nothing
#                        else, so the user's settings, token and logs in the same folder stay.
# Use: cmake -DSTAGE=<tree> -DOUT=<folder> -P file_lists.cmake
file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
list(SORT files)
set(install_text "")
set(uninstall_text "")
set(folders "")
set(current_folder "-")
foreach(file ${files})
    get_filename_component(folder "${file}" DIRECTORY)
    string(REPLACE "/" "\\" win_file "${file}")
    string(REPLACE "/" "\\" win_folder "${folder}")
    if(NOT folder STREQUAL current_folder)
        if(folder STREQUAL "")
            string(APPEND install_text "SetOutPath \"$INSTDIR\"\n")
        else()
            string(APPEND install_text "SetOutPath \"$INSTDIR\\${win_folder}\"\n")
        endif()
        set(current_folder "${folder}")
    endif()
    string(APPEND install_text "File \"${STAGE}/${file}\"\n")
    string(APPEND uninstall_text "Delete \"$INSTDIR\\${win_file}\"\n")
    # Every folder on the way up, so that emptied parents go too.
    while(NOT folder STREQUAL "")
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
# Deepest first: a folder can only go once its subfolders have.
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
    string(REPLACE "/" "\\" win_folder "${folder}")
    string(APPEND uninstall_text "RMDir \"$INSTDIR\\${win_folder}\"\n")
endforeach()
file(WRITE ${OUT}/install_files.nsh "${install_text}")
file(WRITE ${OUT}/uninstall_files.nsh "${uninstall_text}")

# Unity builds: each library and test folder is compiled in batches of files, each batch one
# translation unit (CMAKE_UNITY_BUILD in the top CMakeLists.txt). Two files of one target whose
# file-local names (anonymous namespace, static, a using-declaration or a macro) clash cannot
# share a batch, and since a new file moves every later file to another batch, such a name
# breaks the build wherever the batches happen to fall. scripts/unity-check compiles each
# target's files as one translation unit, in both orders, to show every clash at once. A new
# file that clashes ("redefinition of", "is ambiguous", or -Wshadow where one file's local
# variable takes another's file-local name) gives its helper a name of its own (preferred), or
# goes on these lists to be compiled on its own.
set(TARSIN_UNITY_SKIPPED_SOURCES
)

set(TARSIN_UNITY_SKIPPED_TESTS
)

# Source file properties belong to the folder that defines the target, hence the DIRECTORY.
function(tarsin_skip_unity_batches)
    if(TARSIN_UNITY_SKIPPED_SOURCES)
        set_source_files_properties(${TARSIN_UNITY_SKIPPED_SOURCES}
            DIRECTORY ${PROJECT_SOURCE_DIR}/src PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    if(NOT TARSIN_BUILD_TESTS)
        return()
    endif()
    foreach(file IN LISTS TARSIN_UNITY_SKIPPED_TESTS)
        get_filename_component(folder ${file} DIRECTORY)
        if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
            set_source_files_properties(${file} DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

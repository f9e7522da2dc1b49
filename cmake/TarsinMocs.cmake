# AUTOMOC compiles a mocs_compilation.cpp in every target, and that file is empty where no
# header of the target declares a Q_OBJECT: every test folder and benchmark. With the target's
# precompiled header each empty file took 5-8 s on a loaded two-core machine, loading the
# header for nothing; without it, a few milliseconds. A file that is not empty still compiles,
# reading its own includes.
function(tarsin_compile_mocs_without_pch dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                get_target_property(binary_dir ${target} BINARY_DIR)
                set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        tarsin_compile_mocs_without_pch(${subdir})
    endforeach()
endfunction()

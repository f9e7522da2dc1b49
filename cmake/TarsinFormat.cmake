# `cmake --build build --target format` rewrites the sources in the project's style.
find_program(CLANG_FORMAT_PROGRAM clang-format)
if(CLANG_FORMAT_PROGRAM)
    add_custom_target(format
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/format
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Formatting src, tests and bench"
        VERBATIM)
endif()

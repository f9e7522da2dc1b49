# The soname of an installed shared library `name` (as the linker finds it by -l`name`), for
# the libraries the program loads at their first use rather than links: it loads them by that
# name, and its Debian package depends on the package of the same name (libzint2.11 for
# libzint.so.2.11), which dpkg-shlibdeps cannot see.
function(tarsin_soname name)
    cmake_parse_arguments(ARG "" "HINTS;SONAME;PACKAGE" "" ${ARGN})
    find_library(TARSIN_${name}_FILE NAMES ${name} HINTS ${ARG_HINTS} REQUIRED)
    execute_process(COMMAND objdump -p ${TARSIN_${name}_FILE} OUTPUT_VARIABLE headers
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "SONAME +([^\n ]+)" found "${headers}")
    set(soname "${CMAKE_MATCH_1}")
    if(NOT soname MATCHES "^lib${name}\\.so\\.[0-9.]+$")
        message(FATAL_ERROR "No soname of ${name} in ${TARSIN_${name}_FILE}")
    endif()
    string(REGEX REPLACE "^lib${name}\\.so\\.([0-9.]+)$" "lib${name}\\1" package "${soname}")
    set(${ARG_SONAME} "${soname}" PARENT_SCOPE)
    set(${ARG_PACKAGE} "${package}" PARENT_SCOPE)
endfunction()

/*
 * Declares a table of libzip function pointers that is filled at run time. One macro list names
 * the functions and is expanded twice: here into the members of ZipLibrary, and in zip_library.cpp
 * into the lookups that fill them, so a function added to the list gets both its member and its
 * lookup. Callers go through zipLibrary(), which loads the table on first use and hands out the
 * same one afterwards. A ZipLibrary made in any other way holds only null pointers.
 */
#pragma once

#include <zip.h>

namespace tarsin {

// The libzip functions the program calls, each as the library declares it.
#define TARSIN_ZIP_FUNCTIONS(X)                                                                    \
    X(close)                                                                                       \
    X(discard)                                                                                     \
    X(error_fini)                                                                                  \
    X(error_init)                                                                                  \
    X(error_init_with_code)                                                                        \
    X(error_strerror)                                                                              \
    X(fclose)                                                                                      \
    X(file_add)                                                                                    \
    X(file_strerror)                                                                               \
    X(fopen_index)                                                                                 \
    X(fread)                                                                                       \
    X(get_name)                                                                                    \
    X(get_num_entries)                                                                             \
    X(open)                                                                                        \
    X(open_from_source)                                                                            \
    X(register_cancel_callback_with_state)                                                         \
    X(register_progress_callback_with_state)                                                       \
    X(set_file_compression)                                                                        \
    X(source_buffer)                                                                               \
    X(source_buffer_create)                                                                        \
    X(source_close)                                                                                \
    X(source_file)                                                                                 \
    X(source_free)                                                                                 \
    X(source_keep)                                                                                 \
    X(source_open)                                                                                 \
    X(source_read)                                                                                 \
    X(source_seek)                                                                                 \
    X(source_tell)                                                                                 \
    X(stat_index)                                                                                  \
    X(stat_init)                                                                                   \
    X(strerror)

// libzip, loaded at the first archive or sheet rather than linked: it brings OpenSSL's
// libcrypto, whose loading and relocation every start paid though no start writes a zip.
struct ZipLibrary
{
// X(open) becomes "decltype(&::zip_open) open = nullptr;". The decltype is never evaluated, so it
// takes the exact signature from zip.h without making the program link against libzip. The pointer
// types are therefore fixed when the program is compiled, and the library loaded at run time has
// to match that header.
#define TARSIN_ZIP_MEMBER(name) decltype(&::zip_##name) name = nullptr;
    // A name in the list must be the libzip name without its "zip_" prefix, as the prefix is put
    // back both here and in the lookup.
    TARSIN_ZIP_FUNCTIONS(TARSIN_ZIP_MEMBER)
#undef TARSIN_ZIP_MEMBER
};

// Loads the library once; throws std::runtime_error, for the user, when it cannot.
const ZipLibrary &zipLibrary();

} // namespace tarsin

# Every compile flag of the project lives on this one interface target.
add_library(tarsin_flags INTERFACE)
target_compile_features(tarsin_flags INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
# lld (scripts/install-deps installs it) links the test executables, each with the whole of the
# libraries, in a fraction of the time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TARSIN_HAVE_LLD)
if(TARSIN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
target_compile_options(tarsin_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wold-style-cast -Wformat=2)
target_compile_definitions(tarsin_flags INTERFACE
    QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060400)
# GCC warns of a type with linkage built on one in an anonymous namespace only in an included
# file, where it would break the one-definition rule; in a unity batch every file is included,
# so the warning would fall on each test fixture in an anonymous namespace.
if(TARSIN_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tarsin_flags INTERFACE -Wno-subobject-linkage)
endif()
if(TARSIN_CI)
    target_compile_options(tarsin_flags INTERFACE -Werror)
    target_compile_definitions(tarsin_flags INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(TARSIN_SANITIZE)
    # -O1 with line tables: readable reports, and a build that takes half the time of -O3.
    target_compile_options(tarsin_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -O1 -g1)
    target_compile_definitions(tarsin_flags INTERFACE _GLIBCXX_ASSERTIONS)
    target_link_options(tarsin_flags INTERFACE -fsanitize=address,undefined)
endif()

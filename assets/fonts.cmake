# The program's fonts, made at build time from packages and nothing else: IBM Plex Sans and
# Mono from their npm packages (woff2, decompressed to TTF with woff2_decompress; installed by
# scripts/install-deps) and the Noto Sans scripts from Debian's fonts-noto-core. They land in
# assets/fonts (not committed) and are embedded as resources under ":/assets/fonts/".

set(TARSIN_FONT_SOURCE_DIR ${PROJECT_SOURCE_DIR}/assets/fonts)
set(TARSIN_FONT_BUILD_DIR ${PROJECT_BINARY_DIR}/assets/fonts)
set(TARSIN_PLEX_DIR ${PROJECT_SOURCE_DIR}/node_modules/@ibm)
set(TARSIN_NOTO_DIR /usr/share/fonts/truetype/noto)

find_program(WOFF2_DECOMPRESS woff2_decompress REQUIRED)
if(NOT EXISTS ${TARSIN_PLEX_DIR}/plex-sans/fonts/complete/woff2/IBMPlexSans-Regular.woff2)
    message(FATAL_ERROR "IBM Plex font packages missing: run scripts/install-deps")
endif()

set(TARSIN_FONT_FILES)
# The italic faces serve printed italic text: QPdfWriter cannot write the unembedded standard
# Helvetica-Oblique, so PDFs embed Plex's own italics instead.
foreach(face IBMPlexSans-Regular IBMPlexSans-Medium IBMPlexSans-SemiBold IBMPlexSans-Bold
             IBMPlexSans-Italic IBMPlexSans-SemiBoldItalic
             IBMPlexMono-Regular IBMPlexMono-Medium IBMPlexMono-SemiBold)
    if(face MATCHES "^IBMPlexMono")
        set(package plex-mono)
    else()
        set(package plex-sans)
    endif()
    set(woff2 ${TARSIN_PLEX_DIR}/${package}/fonts/complete/woff2/${face}.woff2)
    set(ttf ${TARSIN_FONT_BUILD_DIR}/${face}.ttf)
    # woff2_decompress writes the TTF beside its input; work on a copy in the build folder.
    add_custom_command(OUTPUT ${ttf}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TARSIN_FONT_BUILD_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy ${woff2} ${TARSIN_FONT_BUILD_DIR}/${face}.woff2
        COMMAND ${WOFF2_DECOMPRESS} ${TARSIN_FONT_BUILD_DIR}/${face}.woff2
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TARSIN_FONT_SOURCE_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ttf} ${TARSIN_FONT_SOURCE_DIR}/${face}.ttf
        DEPENDS ${woff2}
        COMMENT "Converting ${face} to TTF"
        VERBATIM)
    list(APPEND TARSIN_FONT_FILES ${ttf})
endforeach()

foreach(script Devanagari Tamil Telugu Kannada Malayalam Bengali Gujarati Gurmukhi Oriya
               OlChiki MeeteiMayek Arabic)
    set(name NotoSans${script}-Regular.ttf)
    set(source ${TARSIN_NOTO_DIR}/${name})
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} missing: run scripts/install-deps (fonts-noto-core)")
    endif()
    set(ttf ${TARSIN_FONT_BUILD_DIR}/${name})
    add_custom_command(OUTPUT ${ttf}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TARSIN_FONT_BUILD_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${ttf}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TARSIN_FONT_SOURCE_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${TARSIN_FONT_SOURCE_DIR}/${name}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND TARSIN_FONT_FILES ${ttf})
endforeach()

# Where the program finds the system's copies of those Noto faces (see registerAppFonts).
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/shared/ui/app_fonts.cpp
    TARGET_DIRECTORY tarsin_ui
    PROPERTIES COMPILE_DEFINITIONS "TARSIN_SYSTEM_NOTO_DIR=\"${TARSIN_NOTO_DIR}\"")

foreach(ttf ${TARSIN_FONT_FILES})
    get_filename_component(name ${ttf} NAME)
    set_source_files_properties(${ttf} PROPERTIES QT_RESOURCE_ALIAS assets/fonts/${name})
endforeach()
# Stored as they are, so that the font database and the PDF writer read them in place
# (QResource::uncompressedData) instead of inflating or copying every font at each start.
qt_add_resources(tarsin_core tarsin_fonts PREFIX / OPTIONS --no-compress
    FILES ${TARSIN_FONT_FILES})

# The product marks, used by the sidebar and onboarding.
set(TARSIN_BRAND_FILES
    ${PROJECT_SOURCE_DIR}/assets/brand/tarsin-mark.svg
    ${PROJECT_SOURCE_DIR}/assets/brand/tarsin-wordmark.svg)
foreach(svg ${TARSIN_BRAND_FILES})
    get_filename_component(name ${svg} NAME)
    set_source_files_properties(${svg} PROPERTIES QT_RESOURCE_ALIAS assets/brand/${name})
endforeach()
qt_add_resources(tarsin_core tarsin_brand PREFIX / FILES ${TARSIN_BRAND_FILES})

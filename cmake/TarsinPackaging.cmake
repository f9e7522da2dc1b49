# Installs the program as a desktop application and describes its Debian package;
# `cpack -G DEB` in the build folder makes tarsin_<version>_<arch>.deb.

include(GNUInstallDirs)

install(TARGETS tarsin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sync client core, where the program looks for it (src/sync/CMakeLists.txt): root's,
# and writable by nobody else.
install(FILES ${TARSIN_SYNC_CORE} DESTINATION ${TARSIN_SYNC_CORE_INSTALL_DIR}
        RENAME ${TARSIN_SYNC_CORE_NAME}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Desktops find the program by its desktop file id and the icon by name, so both are "tarsin".
install(FILES ${PROJECT_SOURCE_DIR}/assets/linux/tarsin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/brand/tarsin-mark.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tarsin.svg)

set(TARSIN_PACKAGE_MAINTAINER
    "Tarsin maintainers <maintainers@users.noreply.c-seed-43efc553.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarsin)
set(CPACK_PACKAGE_VENDOR Tarsin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GST bookkeeping for small Indian shops")
# Debian wants the long description wrapped under 80 columns; CPack indents each line.
set(CPACK_PACKAGE_DESCRIPTION [[
Tarsin keeps the books of a small Indian shop under GST: invoices, stock,
parties, payments and returns, in one local SQLite file that works offline.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARSIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works out Depends from the libraries the binary and the sync core link; Qt's
# xcb platform plugin ships in libqt6gui6. The regular faces of the PDFs' fonts are embedded as
# resources, but the bold faces of the Indian scripts are the system's Noto fonts, so the package
# names them rather than print with whatever the machine happens to have.
# libzip, zint and qrencode are loaded at first use rather than linked, so dpkg-shlibdeps does
# not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, ${TARSIN_LIBZIP_PACKAGE}, \
${TARSIN_ZINT_PACKAGE}, ${TARSIN_QRENCODE_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

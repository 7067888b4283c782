# The Debian package, built by tools/package with CPack. Run-time dependencies
# come from dpkg-shlibdeps, which reads the installed programs' libraries.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "${VELMORA_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "Velmora developers <team@velmora.org>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "texture renamer for Morrowind meshes")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora opens a NetImmerse mesh (.nif) of the game Morrowind, lists the
texture files the mesh names, lets you give those textures new names and
previews them. A new name keeps the old one's length, or takes another where
the mesh's structure proves that safe and the option allows it. Saving writes
the patched mesh, places every renamed texture in the game's textures folder
(converted where the extension changed) and writes an export script that
gathers the new files for packaging. The game is found through its registry
key in a Wine prefix or through OpenMW's configuration.

velmora-cli lists the textures of many meshes at once, checks which of them the
game finds nowhere, and renames them.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.org/" CACHE STRING "The project's home page")

# Debian wants the copyright and a changelog in the package's documentation folder.
option(VELMORA_INSTALL_DEBIAN_DOCS "Install the copyright and changelog files a Debian package carries" OFF)
if(VELMORA_INSTALL_DEBIAN_DOCS)
    # Dated by the release, so that the same sources give the same package.
    execute_process(COMMAND date -u -R -d "${VELMORA_RELEASE_DATE} 12:00" OUTPUT_VARIABLE _velmora_release_time
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    configure_file("${PROJECT_SOURCE_DIR}/cmake/changelog.in" "${CMAKE_BINARY_DIR}/debian/changelog" @ONLY)
    execute_process(COMMAND gzip -9 -n -f -k "${CMAKE_BINARY_DIR}/debian/changelog" COMMAND_ERROR_IS_FATAL ANY)
    install(FILES "${PROJECT_SOURCE_DIR}/cmake/copyright" "${CMAKE_BINARY_DIR}/debian/changelog.gz"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
endif()

include(CPack)

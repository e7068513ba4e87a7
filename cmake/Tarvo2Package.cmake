# The Debian package (scripts/package.sh runs `cpack` in the build folder): exactly the files of
# the install rules, under /usr, with Depends worked out by dpkg-shlibdeps from the binaries.

install(FILES "${PROJECT_SOURCE_DIR}/resources/debian/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tarvo2")

# The manual pages and the package's changelog carry the version, and are installed compressed
# as Debian wants them (gzip -9n: no name or time stamp inside, so the package is reproducible).
set(TARVO2_DEBIAN_REVISION 1)
set(debian_files "${CMAKE_BINARY_DIR}/debian")
foreach(source tarvo2.1 tarvo2-render.1 changelog)
    set(VERSION "${PROJECT_VERSION}")
    configure_file("${PROJECT_SOURCE_DIR}/resources/debian/${source}" "${debian_files}/${source}" @ONLY)
    execute_process(COMMAND gzip -9n -c "${debian_files}/${source}" OUTPUT_FILE "${debian_files}/${source}.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES "${debian_files}/tarvo2.1.gz" "${debian_files}/tarvo2-render.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${debian_files}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tarvo2" RENAME changelog.Debian.gz)
install(FILES "${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME tarvo2)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo2)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${TARVO2_DEBIAN_REVISION}")   # tarvo2_<version>-1: a changelog.Debian
set(CPACK_PACKAGE_VENDOR Norvale)
set(CPACK_PACKAGE_CONTACT "Norvale <${TARVO2_VENDOR_EMAIL}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo channel-strip audio plug-in (VST3, LV2, Standalone)")
# CPack puts the summary line first itself.
# Lines under 80 columns, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvo2 is a channel strip: a Mud Cut high-pass, two Heat saturation
curves, a VCA-style and a FET-style compressor, a Thump low peak, an Airz
high shelf, a parallel resonant Boom path, a Wet/Dry mix and a two-band
stereo Width stage, with up to 8x oversampling.
.
This package holds the VST3 and LV2 plug-ins, the Standalone application
(tarvo2) and the command-line renderer tarvo2-render.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://norvale.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # tarvo2_<version>_amd64.deb
set(CPACK_STRIP_FILES ON)
# xz: the three face binaries hold the same pictures, which gzip's window cannot span; scripts/package.sh
# compresses the package again with dpkg-deb's xz -9, whose window spans all three
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
include(CPack)

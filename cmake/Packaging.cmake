# The Debian package (scripts/package): everything `cmake --install` lays
# out, under /usr. Library dependencies come from dpkg-shlibdeps; the
# GStreamer plugins that open and decode the files are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kadrex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Norvane <kadrex@norvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Extract exact still images from video files")
set(CPACK_PACKAGE_DESCRIPTION
    "Kadrex opens a video, steps through it by frames or goes to a typed position, and saves the frame on screen as a BMP or JPEG image named automatically. Every command has a command-line switch, so it also runs as a batch tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, libqt6svg6")
include(CPack)

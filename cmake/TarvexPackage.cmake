# The Debian package, made by CPack from the install rules (`make package`).
# Its dependencies are worked out by dpkg-shlibdeps from the libraries the
# programs link, never listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvex)
set(CPACK_PACKAGE_VENDOR "Tarvex")
set(CPACK_PACKAGE_CONTACT "Tarvex maintainers <tarvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FTP server with an administration window")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvex is an FTP server for one Linux machine: accounts with per-folder rights,\n"
    "speed limits and quotas, an IP filter, SITE administration commands and event\n"
    "actions. tarvex runs it with its administration window, tarvexd without one,\n"
    "also as the systemd service tarvexd.service.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window loads its platform plugin (X11, Wayland) at run time, which no
# library dependency shows.
if(TARGET tarvex)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-qpa-plugins)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/dist/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

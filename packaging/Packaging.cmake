# The Debian package: cpack -G DEB in the build folder makes ohmix_<version>_<arch>.deb from what
# cmake --install lays out, under /usr. dpkg-shlibdeps adds the libraries the programs link (Qt,
# unixODBC, the C++ runtime); the packages named here are what they use at run time besides: the
# Qt modules of the windows to come (network, printing, charts), the ODBC tools, the SQLite ODBC
# driver and the MDB Tools ODBC driver of the inverter import.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ohmix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvels")
set(CPACK_PACKAGE_CONTACT "Kilowise <support@kilowise.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks electricity bills against smart meter interval data")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ohmix (Kilowise) converts a distributor's NEM12 meter data file into half-hour intervals with\ntheir tariff band, imports them into a local SQLite database through ODBC, and sets them\nagainst each electricity bill. ohmix is the desktop program, ohmix-cli its command-line twin.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6network6, libqt6printsupport6, libqt6charts6, unixodbc, odbcinst, libsqliteodbc, odbc-mdbtools")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
  ${CMAKE_CURRENT_LIST_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

# A Debian package of everything `cmake --install` puts in place (both components), from
# a build configured for /usr, so that GNUInstallDirs puts the libraries in the multiarch
# folder (lib/x86_64-linux-gnu) and the host is built to look for them there (a build
# for another prefix packs its libraries into /usr/lib, which works but is not Debian's):
#   cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build/release && (cd build/release && cpack -G DEB)
# Files go under /usr (bin/, lib/<multiarch>/, lib/<multiarch>/netconnect/,
# include/netconnect/, share/, the man page gzip-compressed, share/doc/<package>/copyright);
# the runtime dependencies are read from the binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME netconnect-plugin)
# Where Debian looks for the package's copyright: share/doc/<package>/, the documents'
# folder (CMAKE_INSTALL_DOCDIR, set to the package's name in CMakeLists.txt).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT NetConnectPlugin)
set(CPACK_PACKAGE_VENDOR "NetConnect")
set(CPACK_PACKAGE_CONTACT "NetConnect maintainers <maintainers@netconnect.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network-connection service plugin, its stand-in platform and netconnect-host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "The NetConnectPlugin library routes connection requests to dial-up, WLAN and NDIS back-ends\n"
       "and merges their status and device lists. The package holds the library and its headers,\n"
       "the CMake and pkg-config files to build against it, netconnect-host with its manual page,\n"
       "and the sibling modules the host loads.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in the build tree's library folder, not in a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
# Only to read the manual page; nothing in the package runs it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db")
include(CPack)

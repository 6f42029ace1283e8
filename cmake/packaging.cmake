# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Installation and the Debian package: the program and its manual page.
include(GNUInstallDirs)
install(TARGETS quabel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/quabel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME quabel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "quabel maintainers <maintainers@quabel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build a linked list of integer cells and write it out")
set(CPACK_PACKAGE_DESCRIPTION "quabel builds a singly linked list of three integer cells on the heap\n\
and writes it out in six fixed lines. Any failure is reported once on\n\
standard error, with exit status 1.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Installation: the program and its manual page. The Debian package is made
# from these rules by debhelper (debian/), through the release script.
include(GNUInstallDirs)
install(TARGETS quabel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/quabel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

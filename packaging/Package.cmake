# What the package installs beside the window's own files (ui/CMakeLists.txt): the manual page,
# dated and versioned by debian/changelog's latest entry. debian/ makes the package from these
# install rules, with its own copyright and changelog.
include(GNUInstallDirs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/findtext.1 ${CMAKE_BINARY_DIR}/packaging/findtext.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/findtext.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

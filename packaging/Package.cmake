# The Debian package of the program (cpack -G DEB, run by scripts/package.sh): the window's binary
# with its desktop entry, icons and AppStream metadata, plus the files Debian policy asks of every
# package. Benchmarks and tests have no install rules, so they never reach it.
include(GNUInstallDirs)

# Whoever publishes the package sets its maintainer; until then the address is one that is sure to
# reach nobody (the reserved .invalid domain), not one that might.
set(FINDTEXT_MAINTAINER "findtext developers <unpublished@findtext.invalid>"
    CACHE STRING "The package's Maintainer field: name <address>")

# Debian wants the changelog and the manual page compressed with gzip -9n (no name, no time).
set(package_dir ${CMAKE_CURRENT_LIST_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${package_dir}/changelog ${package_dir}/findtext.1)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
foreach(file changelog findtext.1)
  execute_process(COMMAND gzip -9nc ${package_dir}/${file}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/${file}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(STRINGS ${package_dir}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^findtext \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must begin with an entry for ${PROJECT_VERSION}")
endif()

# The copyright file in Debian's machine-readable format, with the licence's text from LICENSE and
# the project's web page as its source where there is one.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${package_dir}/copyright.in ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^.*\n(Permission )" "\\1" license_text "${license_text}")
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
file(READ ${package_dir}/copyright.in copyright)
if(NOT FINDTEXT_HOME)
  string(REGEX REPLACE "\nSource: [^\n]*" "" copyright "${copyright}")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/copyright CONTENT "${copyright}" @ONLY)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/findtext)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${doc_dir})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_dir})
install(FILES ${CMAKE_BINARY_DIR}/packaging/findtext.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME findtext)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FINDTEXT_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripping keeps the compiler's .comment section, which Debian's own strip removes as well.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:findtext>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps over the stripped binary. It cannot see Qt's
# platform plugins, which are loaded at run time and without which the window cannot open (libqt6gui6
# only recommends them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Opening files and folders goes through xdg-open without a desktop environment; the window's
# Chinese captions need a CJK font; on a Wayland desktop Qt's Wayland plugin lets the window run
# natively instead of through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei, qt6-wayland")
if(FINDTEXT_HOME)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FINDTEXT_HOME}")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[find the files whose content contains a text
Drop files and folders from a file manager onto the window, type a text and
press Enter: findtext lists the files whose content contains it while the
search goes on. ASCII letters match regardless of case; a text holding an
asterisk is searched as a regular expression. Files are read in the locale's
legacy code page or as UTF-8. A double-click opens a result with the
desktop's program for it. The window's captions are in Chinese.]=])
include(CPack)

# The Debian package of the program (cpack -G DEB, run by scripts/package.sh): the window's binary
# with its desktop entry, icons and AppStream metadata, plus the files Debian policy asks of every
# package. Benchmarks and tests have no install rules, so they never reach it.
include(GNUInstallDirs)

set(FINDTEXT_MAINTAINER "findtext developers <maintainers@users.noreply.c-seed-dfdc55dd.example>"
    CACHE STRING "The package's Maintainer field")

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

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/findtext)
install(FILES ${package_dir}/copyright DESTINATION ${doc_dir})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_dir})
install(FILES ${CMAKE_BINARY_DIR}/packaging/findtext.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME findtext)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FINDTEXT_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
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
# Chinese captions need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[find the files whose content contains a text (查找包含字符的文件)
Drop files and folders from a file manager onto the window, type a text and
press Enter: findtext lists the files whose content contains it while the
search goes on. ASCII letters match regardless of case; a text holding an
asterisk is searched as a regular expression. Files are read in the locale's
legacy code page or as UTF-8. A double-click opens a result with the
desktop's program for it.

把文件和文件夹拖到窗口上，输入文字后按回车：findtext 在查找的同时列出内容
包含该文字的文件。不区分 ASCII 字母的大小写；含有星号的文字按正则表达式查找。
文件可按本地的旧代码页或 UTF-8 读取。双击结果即用桌面为它设定的程序打开。]=])
include(CPack)

# Installing like a program, and the Debian package (cpack -G DEB).
#
# Layout under the prefix: the programs in bin/ (each reads its databases in its own process;
# the reference reader of the tests is never installed), the desktop entry and icon of the
# window, the man pages, the bash completion and the licence notices.
include(GNUInstallDirs)

set(MORVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(MORVANE_INSTALL_BINDIR bin)
set(MORVANE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/morvane)
set(MORVANE_INSTALL_MANDIR ${CMAKE_INSTALL_DATAROOTDIR}/man/man1)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/MorvaneWindowsPackage.cmake)
    return()
endif()

if(TARGET morvane-gen)
    install(TARGETS morvane-gen RUNTIME DESTINATION ${MORVANE_INSTALL_BINDIR})
endif()
if(TARGET morvane)
    install(TARGETS morvane RUNTIME DESTINATION ${MORVANE_INSTALL_BINDIR})
endif()
if(TARGET morvane AND NOT WIN32)
    install(FILES ${MORVANE_PACKAGING_DIR}/morvane.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES ${MORVANE_PACKAGING_DIR}/morvane.svg
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()

# Man pages: morvane-gen.1 made from the program's --help and --version by help2man, so that
# it always lists the program's options; morvane.1 written by hand. Both gzipped, as Debian
# keeps them.
find_program(MORVANE_HELP2MAN help2man REQUIRED)
find_program(MORVANE_GZIP gzip REQUIRED)
set(MORVANE_MAN_DIR ${PROJECT_BINARY_DIR}/man)
add_custom_command(
    OUTPUT ${MORVANE_MAN_DIR}/morvane-gen.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVANE_MAN_DIR}
    COMMAND sh ${MORVANE_PACKAGING_DIR}/man/make-morvane-gen-man.sh
            $<TARGET_FILE:morvane-gen> ${MORVANE_PACKAGING_DIR}/man/morvane-gen.h2m
            ${MORVANE_MAN_DIR}/morvane-gen.1
    DEPENDS morvane-gen ${MORVANE_PACKAGING_DIR}/man/morvane-gen.h2m
            ${MORVANE_PACKAGING_DIR}/man/make-morvane-gen-man.sh
    COMMENT "Writing the man page morvane-gen.1"
    VERBATIM)
set(MORVANE_MAN_PAGES ${MORVANE_MAN_DIR}/morvane-gen.1)
if(TARGET morvane)
    configure_file(${MORVANE_PACKAGING_DIR}/man/morvane.1 ${MORVANE_MAN_DIR}/morvane.1 COPYONLY)
    list(APPEND MORVANE_MAN_PAGES ${MORVANE_MAN_DIR}/morvane.1)
endif()
set(MORVANE_MAN_PAGES_GZ)
foreach(page ${MORVANE_MAN_PAGES})
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$1.gz\"" ${MORVANE_GZIP} ${page}
        DEPENDS ${page}
        VERBATIM)
    list(APPEND MORVANE_MAN_PAGES_GZ ${page}.gz)
endforeach()

# The Debian changelog of a native package, gzipped as Debian keeps it.
set(MORVANE_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${MORVANE_PACKAGING_DIR}/changelog.in ${MORVANE_CHANGELOG} @ONLY)
add_custom_command(
    OUTPUT ${MORVANE_CHANGELOG}.gz
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$1.gz\"" ${MORVANE_GZIP} ${MORVANE_CHANGELOG}
    DEPENDS ${MORVANE_CHANGELOG}
    VERBATIM)

add_custom_target(morvane_install_files ALL DEPENDS ${MORVANE_MAN_PAGES_GZ} ${MORVANE_CHANGELOG}.gz)
# The man pages as text, for the tests.
set_target_properties(morvane_install_files PROPERTIES MORVANE_MAN_PAGES "${MORVANE_MAN_PAGES}")

install(FILES ${MORVANE_MAN_PAGES_GZ} DESTINATION ${MORVANE_INSTALL_MANDIR})
install(FILES ${MORVANE_PACKAGING_DIR}/bash-completion/morvane-gen
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${MORVANE_PACKAGING_DIR}/copyright ${MORVANE_CHANGELOG}.gz
        DESTINATION ${MORVANE_INSTALL_DOCDIR})

# The Debian package: its dependencies are found by dpkg-shlibdeps from the installed programs
# (OpenSSL's libcrypto, Qt 6's packages and the C++ runtime; no libmdb).
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visual Basic constant modules from Access/Jet databases")
set(CPACK_PACKAGE_DESCRIPTION
"Morvane reads a Microsoft Access / Jet database file (.mdb, and .accdb where
the reader can) and writes two Visual Basic modules for the application that
uses it: a string constant for every table, query, field and parameter, and an
enumeration built from the records of every lookup type table. Application code
then refers to them through these constants instead of literal names.

The package holds the window morvane, the command line morvane-gen (with a
--check mode for build servers). Both read the database with their own decoder.")
# The package's maintainer: the project's maintainers' address, a role and not a person.
set(MORVANE_PACKAGE_MAINTAINER "Morvane Maintainers <maintainers@morvane.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${MORVANE_PACKAGE_MAINTAINER}")
# The completion of morvane-gen's options and files works with bash-completion's loader.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcrypto is opened at run time (src/platform/linux/Crypto.cpp), so the library scan misses it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)

# The Windows build's package (cpack -G ZIP): morvane-VERSION-win64.zip with one folder that
# holds the programs (each reads its databases in its own process), a short README, the licence
# and the notices. The programs are linked statically, so the notices
# of the runtimes inside them (the GCC runtime, mingw-w64 with winpthreads) come along, taken
# from the Debian packages of the cross compiler.
set(MORVANE_WINDOWS_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging/windows)

foreach(program morvane-gen morvane)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION .)
    endif()
endforeach()
# The README names the version; it and the notices have the line ends of Windows.
configure_file(${MORVANE_WINDOWS_PACKAGING_DIR}/README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${MORVANE_WINDOWS_PACKAGING_DIR}/copyright.txt ${CMAKE_BINARY_DIR}/packaging/copyright.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/copyright.txt
              ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)
foreach(notice gcc-mingw-w64-base:gcc-runtime mingw-w64-common:mingw-w64-runtime)
    string(REPLACE ":" ";" parts ${notice})
    list(GET parts 0 package)
    list(GET parts 1 name)
    set(file /usr/share/doc/${package}/copyright)
    if(EXISTS ${file})
        install(FILES ${file} DESTINATION licences RENAME ${name}.txt)
    else()
        message(WARNING "The licence notice ${file} is missing: the package will lack ${name}.txt")
    endif()
endforeach()

# The installer (the target morvane_msi) is made from the same files.
include(${CMAKE_CURRENT_LIST_DIR}/MorvaneWindowsInstaller.cmake)

set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visual Basic constant modules from Access/Jet databases")
set(CPACK_PACKAGE_FILE_NAME morvane-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

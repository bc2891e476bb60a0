# The Windows installer: `cmake --build build-windows --target morvane_msi` stages the files
# that the ZIP holds (cmake --install, stripped) and makes build-windows/morvane-VERSION-win64.msi
# from packaging/windows/morvane.wxs with wixl (msitools) on the build machine.
find_program(MORVANE_WIXL wixl)
find_program(MORVANE_MSIBUILD msibuild)
find_program(MORVANE_MSIINFO msiinfo)
if(NOT MORVANE_WIXL OR NOT MORVANE_MSIBUILD OR NOT MORVANE_MSIINFO)
    message(STATUS "wixl, msibuild or msiinfo is missing: no installer (scripts/setup.sh installs them)")
    return()
endif()
if(NOT TARGET morvane OR NOT TARGET morvane-gen)
    message(STATUS "The installer needs the window and the command line: no installer")
    return()
endif()

set(MORVANE_MSI_FILE ${CMAKE_BINARY_DIR}/morvane-${PROJECT_VERSION}-win64.msi)
set(MORVANE_MSI_STAGE ${CMAKE_BINARY_DIR}/_msi/stage)
set(MORVANE_MSI_PROGRAMS morvane morvane-gen)
add_custom_target(morvane_msi
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${MORVANE_MSI_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${MORVANE_MSI_STAGE} --strip
    COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi.sh ${PROJECT_SOURCE_DIR}/packaging/windows/morvane.wxs
            ${MORVANE_MSI_STAGE} ${PROJECT_SOURCE_DIR}/src/ui/win32/morvane.ico ${PROJECT_VERSION}
            ${MORVANE_MSI_FILE}
    BYPRODUCTS ${MORVANE_MSI_FILE}
    COMMENT "Writing the installer morvane-${PROJECT_VERSION}-win64.msi"
    VERBATIM)
add_dependencies(morvane_msi ${MORVANE_MSI_PROGRAMS})

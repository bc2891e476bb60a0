# Windows programs: the application manifest (UTF-8 as the active code page) linked into a
# program as its resource.
set(MORVANE_MANIFEST_FILE ${CMAKE_CURRENT_LIST_DIR}/windows/morvane.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/manifest.rc.in ${CMAKE_BINARY_DIR}/morvane-manifest.rc @ONLY)

function(morvane_windows_manifest target)
    if(WIN32)
        target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/morvane-manifest.rc)
        set_property(SOURCE ${CMAKE_BINARY_DIR}/morvane-manifest.rc APPEND PROPERTY OBJECT_DEPENDS
                     ${MORVANE_MANIFEST_FILE})
    endif()
endfunction()

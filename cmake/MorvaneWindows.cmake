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

# Every shipped program carries a version resource (VERSIONINFO): the project's version, the
# product's name, the maker, what the program is and the copyright. Added once the whole tree
# is read, to the programs that this build makes.
set(MORVANE_VERSION_RC_IN ${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in)
function(morvane_windows_versions)
    set(descriptions
        "morvane=Morvane, the window: Visual Basic constant modules from an Access database"
        "morvane-gen=Morvane, the command line: Visual Basic constant modules from an Access database"
        "morvane-jet-reader=Morvane's reader of Access databases")
    foreach(entry ${descriptions})
        string(FIND "${entry}" "=" at)
        string(SUBSTRING "${entry}" 0 ${at} MORVANE_VERSION_TARGET)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${entry}" ${at} -1 MORVANE_VERSION_DESCRIPTION)
        if(TARGET ${MORVANE_VERSION_TARGET})
            set(rc ${CMAKE_BINARY_DIR}/version/${MORVANE_VERSION_TARGET}.rc)
            configure_file(${MORVANE_VERSION_RC_IN} ${rc} @ONLY)
            target_sources(${MORVANE_VERSION_TARGET} PRIVATE ${rc})
        endif()
    endforeach()
endfunction()
if(WIN32)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL morvane_windows_versions)
endif()

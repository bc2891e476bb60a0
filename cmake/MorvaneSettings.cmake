# One settings target for the language level and warnings; every target links it.
add_library(morvane_settings INTERFACE)
target_compile_features(morvane_settings INTERFACE cxx_std_20)
target_compile_options(morvane_settings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>)
if(MORVANE_WERROR)
    target_compile_options(morvane_settings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
if(MORVANE_SANITIZE)
    target_compile_options(morvane_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(morvane_settings INTERFACE -fsanitize=address,undefined)
    # GCC's flow analysis under the sanitizers sees uninitialised members inside the standard
    # library's own std::function and <regex> code that are not; the warning stays on in the
    # plain build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(morvane_settings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-maybe-uninitialized>)
    endif()
endif()
# The usual hardening of Debian's packages: fortified libc calls and immediate binding.
if(NOT WIN32 AND NOT MORVANE_SANITIZE AND NOT MORVANE_FUZZ)
    target_compile_definitions(morvane_settings INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_link_options(morvane_settings INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
if(WIN32)
    # The Windows 10 API level, and the wide-character forms of the Win32 calls.
    target_compile_definitions(morvane_settings INTERFACE
        _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
endif()

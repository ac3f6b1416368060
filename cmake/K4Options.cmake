# Flags for the project's own code: warnings are errors, the standard library and Qt check
# their preconditions in every build, and release builds fortify the C library's calls.
add_library(k4_options INTERFACE)
target_compile_definitions(k4_options INTERFACE _GLIBCXX_ASSERTIONS QT_FORCE_ASSERTS QT_NO_KEYWORDS)
if(MSVC)
    target_compile_options(k4_options INTERFACE /W4 /WX /utf-8)
else()
    target_compile_options(k4_options INTERFACE -Wall -Wextra -Werror)
    target_compile_definitions(k4_options INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=3>)
    if(MINGW)
        # MinGW's fortified calls are in GCC's libssp, linked in so that no DLL more is needed.
        target_link_libraries(k4_options INTERFACE
            $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-l:libssp.a>)
    endif()
endif()

# The version that every program's --version prints.
add_library(k4_version INTERFACE)
target_compile_definitions(k4_version INTERFACE K4_VERSION="${PROJECT_VERSION}")

if(K4_SANITIZE)
    set(k4_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${k4_sanitizers})
    add_link_options(-fsanitize=address,undefined)
endif()

# A static library of our own code, with the project's flags.
function(k4_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PRIVATE k4_options)
    set_target_properties(${name} PROPERTIES AUTOUIC ON AUTOMOC ON)
endfunction()

if(K4_BUILD_FUZZERS)
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()


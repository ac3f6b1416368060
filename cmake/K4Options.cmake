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
endif()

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

# One dialogs folder: its forms (NAME_FRM.*, and the further widget files named after WIDGETS)
# in the widget library `name`; every other file, the pure routines that turn library bytes
# into text, in the Qt Core library `name_texts`, which the command line shares with the forms.
function(k4_add_dialogs name)
    cmake_parse_arguments(arg "" "" "WIDGETS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS *.h *.cpp *.ui)
    set(forms)
    set(texts)
    foreach(source ${sources})
        get_filename_component(base ${source} NAME_WE)
        if(base MATCHES "_FRM$" OR base IN_LIST arg_WIDGETS)
            list(APPEND forms ${source})
        else()
            list(APPEND texts ${source})
        endif()
    endforeach()
    k4_add_library(${name} ${forms})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC k4_shell)
    if(texts)
        k4_add_library(${name}_texts ${texts})
        set_target_properties(${name}_texts PROPERTIES AUTOUIC OFF)
        target_include_directories(${name}_texts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${name}_texts PUBLIC k4_library)
        target_link_libraries(${name} PUBLIC ${name}_texts)
    endif()
endfunction()

# Run at install time: copies into the install prefix every DLL of ours that the given programs
# and plugins load, directly or through each other (Qt's and the compiler's run time), found in
# K4_DLL_DIRS. Windows' own DLLs stay out.
#   K4_MODULES  the programs and plugins    K4_DLL_DIRS  where to look
#   K4_OBJDUMP, K4_STRIP  the tools of the cross compiler
cmake_policy(VERSION 3.25)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${K4_OBJDUMP}")

# Windows names DLLs without regard to case; the files here have their own case.
set(k4_available "")
foreach(dir IN LISTS K4_DLL_DIRS)
    file(GLOB k4_dlls "${dir}/*.dll")
    list(APPEND k4_available ${k4_dlls})
endforeach()

set(k4_deployed "")
set(k4_pending ${K4_MODULES})
while(k4_pending)
    file(GET_RUNTIME_DEPENDENCIES
        LIBRARIES ${k4_pending}
        PRE_INCLUDE_REGEXES "^(qt6|libgcc_s_|libstdc\\+\\+|libwinpthread|libssp)"
        PRE_EXCLUDE_REGEXES ".*"
        UNRESOLVED_DEPENDENCIES_VAR k4_names)
    set(k4_pending "")
    foreach(name IN LISTS k4_names)
        string(TOLOWER "${name}" name)
        foreach(file IN LISTS k4_available)
            get_filename_component(file_name "${file}" NAME)
            string(TOLOWER "${file_name}" file_name)
            if(file_name STREQUAL name AND NOT file IN_LIST k4_deployed)
                list(APPEND k4_deployed "${file}")
                list(APPEND k4_pending "${file}")
            endif()
        endforeach()
    endforeach()
endwhile()
file(INSTALL ${k4_deployed} DESTINATION "${CMAKE_INSTALL_PREFIX}")

# What was installed until now goes out without its debugging sections (a fifth of the size).
file(GLOB_RECURSE k4_binaries "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.dll"
     "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.exe")
foreach(binary IN LISTS k4_binaries)
    execute_process(COMMAND "${K4_STRIP}" --strip-unneeded "${binary}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The include fence, run at every build before any of the program's libraries compiles:
#   cmake -DROOT=<source tree> -P IncludeFence.cmake
# Each folder of src/ reaches another's headers only as <folder/File.h>, through an include root that holds only the
# folders below it; a path that climbs ("../", however the #include line is spaced, in quotes or angle brackets)
# would get round that, so any such line fails the build, naming its file and the line's text.
file(GLOB_RECURSE sources "${ROOT}/src/*.cpp" "${ROOT}/src/*.h")
set(climbing_lines "")
foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.[/\\\\]")
    foreach(line ${lines})
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        string(APPEND climbing_lines "  ${shown}: ${line}\n")
    endforeach()
endforeach()
if(climbing_lines)
    message(FATAL_ERROR "Includes that climb out of their folder:\n${climbing_lines}"
                        "Include another folder's header as <folder/File.h>, from a folder below.")
endif()

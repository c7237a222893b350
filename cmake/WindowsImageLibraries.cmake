# The Windows build links static libpng, libjpeg and zlib built for Windows (scripts/build-windows makes them).
set(KITRESTORE_WINDOWS_DEPS "" CACHE PATH "Prefix holding libpng and libjpeg built for Windows")
if(NOT EXISTS "${KITRESTORE_WINDOWS_DEPS}/include/jpegint.h")
    message(FATAL_ERROR "Set KITRESTORE_WINDOWS_DEPS to the image libraries built by scripts/build-windows")
endif()

find_library(KITRESTORE_PNG_LIBRARY NAMES libpng16.a PATHS "${KITRESTORE_WINDOWS_DEPS}/lib"
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(KITRESTORE_JPEG_LIBRARY NAMES libjpeg.a PATHS "${KITRESTORE_WINDOWS_DEPS}/lib"
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(KITRESTORE_ZLIB_LIBRARY NAMES libz.a REQUIRED)

target_include_directories(kitrestore_juce SYSTEM PRIVATE "${KITRESTORE_WINDOWS_DEPS}/include")
target_link_libraries(kitrestore_juce PUBLIC
    "${KITRESTORE_PNG_LIBRARY}" "${KITRESTORE_JPEG_LIBRARY}" "${KITRESTORE_ZLIB_LIBRARY}")

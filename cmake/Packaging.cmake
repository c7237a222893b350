# What the Debian package installs, and CPack's settings for it. The Windows installer's script is configured here
# too (in the cross build), so that the version comes from VERSION alone.
set(KITRESTORE_PUBLISHER "Quorvel")
set(KITRESTORE_MAINTAINER "The Kitrestore project <kitrestore@users.noreply.invalid>")
set(KITRESTORE_SUMMARY "Restore the factory patterns and kits of a ZEPH Drum")

# The release date is the date VERSION last changed, so that a rebuild of one release carries the same date.
execute_process(COMMAND git log -1 --format=%ct -- VERSION WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(release_epoch STREQUAL "")
    string(TIMESTAMP release_epoch "%s" UTC)
endif()
set(ENV{SOURCE_DATE_EPOCH} "${release_epoch}")
string(TIMESTAMP KITRESTORE_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP KITRESTORE_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
unset(ENV{SOURCE_DATE_EPOCH})

if(WIN32)
    get_target_property(juce_generated Kitrestore JUCE_GENERATED_SOURCES_DIRECTORY)
    set(KITRESTORE_ICON_FILE "${juce_generated}/icon.ico")
    configure_file(packaging/windows/Kitrestore.nsi.in Kitrestore.nsi @ONLY)
    return()
endif()

include(GNUInstallDirs)
set(packaging "${PROJECT_SOURCE_DIR}/packaging/linux")
set(generated "${PROJECT_BINARY_DIR}/packaging")

install(PROGRAMS "$<TARGET_FILE:Kitrestore>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME kitrestore)
# CPack strips only what install(TARGETS) installs; the window's program is installed under another name.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kitrestore\")")
install(TARGETS kitrestore-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${packaging}/kitrestore.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file("${packaging}/com.quorvel.Kitrestore.metainfo.xml.in" "${generated}/com.quorvel.Kitrestore.metainfo.xml"
               @ONLY)
install(FILES "${generated}/com.quorvel.Kitrestore.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants manual pages and the changelog compressed, without a time stamp in the gzip header.
foreach(page kitrestore.1 changelog)
    configure_file("${packaging}/${page}.in" "${generated}/${page}" @ONLY)
endforeach()
# The command line's page takes its options and exit statuses from the program's own table, at build time.
configure_file("${packaging}/kitrestore-cli.1.in" "${generated}/kitrestore-cli.1.template" @ONLY)
add_custom_command(OUTPUT "${generated}/kitrestore-cli.1"
                   COMMAND kitrestore-manual "${generated}/kitrestore-cli.1.template" "${generated}/kitrestore-cli.1"
                   DEPENDS kitrestore-manual "${generated}/kitrestore-cli.1.template")
set(compressed)
foreach(page kitrestore.1 kitrestore-cli.1 changelog)
    add_custom_command(OUTPUT "${generated}/${page}.gz" COMMAND gzip -9nkf "${generated}/${page}"
                       DEPENDS "${generated}/${page}")
    list(APPEND compressed "${generated}/${page}.gz")
endforeach()
add_custom_target(kitrestore_packaging_files ALL DEPENDS ${compressed})
install(FILES "${generated}/kitrestore.1.gz" "${generated}/kitrestore-cli.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${packaging}/copyright" "${generated}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kitrestore)

# The hicolor theme's sizes and the Windows installer's pictures, rendered from the application icon at build time.
add_executable(kitrestore-icons "${PROJECT_SOURCE_DIR}/tools/icons/main.cpp")
target_link_libraries(kitrestore-icons PRIVATE kitrestore_toolkit kitrestore_warnings)
add_custom_command(OUTPUT "${generated}/icons/256/kitrestore.png" "${generated}/icons/welcome.bmp"
                          "${generated}/icons/header.bmp"
                   COMMAND kitrestore-icons "${PROJECT_SOURCE_DIR}/presets/images/AppIcon.png" "${generated}/icons"
                   DEPENDS kitrestore-icons "${PROJECT_SOURCE_DIR}/presets/images/AppIcon.png")
add_custom_target(kitrestore_icons ALL DEPENDS "${generated}/icons/256/kitrestore.png")
foreach(size 48 128 256)
    install(FILES "${generated}/icons/${size}/kitrestore.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kitrestore)
set(CPACK_PACKAGE_VENDOR "${KITRESTORE_PUBLISHER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KITRESTORE_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "Kitrestore puts the factory content back on a ZEPH Drum drum machine.
It finds the drum machine on its two MIDI ports and writes the 100 factory
patterns and kits into their slots, each write confirmed by the device, with a
progress bar and a clear message at the end. It comes as a window (kitrestore)
and as a command-line program (kitrestore-cli).")
set(CPACK_PACKAGE_CONTACT "${KITRESTORE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KITRESTORE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
include(CPack)

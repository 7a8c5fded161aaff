# The studio bundle, laid out the same in the build tree and under the install prefix:
#
#   Kestio.app/Contents/Info.json                (src/KestioApp)
#   Kestio.app/Contents/Linux/Kestio             the studio
#   Kestio.app/Contents/Helpers/KestioCLI        the tool
#   Kestio.app/Contents/Resources/Skills/<name>/SKILL.md
#   Kestio.app/Contents/Resources/kestio.desktop
#   Kestio.app/Contents/Resources/icons/io.kestio.Kestio.svg   the application icon
#
# `cmake --install` copies the folder to <prefix>/Kestio.app and installs the desktop
# entry into KESTIO_INSTALL_DESKTOP_DIR (relative to the prefix unless absolute).
include(KestioDesktopEntry)

set(KESTIO_INSTALL_DESKTOP_DIR "share/applications" CACHE STRING
    "Folder of the installed desktop entry, relative to the prefix unless absolute")
set(KESTIO_INSTALL_ICON_DIR "share/icons/hicolor/scalable/apps" CACHE STRING
    "Folder of the installed application icon, relative to the prefix unless absolute")

set(kestio_bundle "${CMAKE_BINARY_DIR}/Kestio.app")
set(kestio_resources "${CMAKE_SOURCE_DIR}/resources")

# The skills are copied at build time, so an edited SKILL.md reaches the bundle.
file(GLOB_RECURSE kestio_skill_files CONFIGURE_DEPENDS RELATIVE "${kestio_resources}"
    "${kestio_resources}/Skills/*")
set(kestio_bundle_files)
foreach(file IN LISTS kestio_skill_files)
    set(copy "${kestio_bundle}/Contents/Resources/${file}")
    add_custom_command(OUTPUT "${copy}"
        COMMAND ${CMAKE_COMMAND} -E copy "${kestio_resources}/${file}" "${copy}"
        DEPENDS "${kestio_resources}/${file}"
        VERBATIM)
    list(APPEND kestio_bundle_files "${copy}")
endforeach()
# The application icon, named by the application id as the desktop entry's Icon= line.
set(kestio_icon "${kestio_resources}/icons/io.kestio.Kestio.svg")
set(kestio_bundle_icon "${kestio_bundle}/Contents/Resources/icons/io.kestio.Kestio.svg")
add_custom_command(OUTPUT "${kestio_bundle_icon}"
    COMMAND ${CMAKE_COMMAND} -E copy "${kestio_icon}" "${kestio_bundle_icon}"
    DEPENDS "${kestio_icon}"
    VERBATIM)
list(APPEND kestio_bundle_files "${kestio_bundle_icon}")
add_custom_target(kestio_bundle_resources ALL DEPENDS ${kestio_bundle_files})
add_dependencies(KestioCLI kestio_bundle_resources)

kestio_write_desktop_entry("${kestio_resources}/kestio.desktop"
    "${kestio_bundle}/Contents/Linux/Kestio"
    "${kestio_bundle}/Contents/Resources/kestio.desktop")

install(TARGETS Kestio RUNTIME DESTINATION Kestio.app/Contents/Linux)
install(TARGETS KestioCLI RUNTIME DESTINATION Kestio.app/Contents/Helpers)
install(FILES "${kestio_bundle}/Contents/Info.json" DESTINATION Kestio.app/Contents)
install(DIRECTORY "${kestio_bundle}/Contents/Resources/" DESTINATION Kestio.app/Contents/Resources
    USE_SOURCE_PERMISSIONS
    PATTERN "kestio.desktop" EXCLUDE)
install(FILES "${kestio_icon}" DESTINATION "${KESTIO_INSTALL_ICON_DIR}")
# The desktop entry names the installed studio, so it is written at install time.
install(CODE "
    include(\"${CMAKE_SOURCE_DIR}/cmake/KestioDesktopEntry.cmake\")
    set(desktop_dir \"${KESTIO_INSTALL_DESKTOP_DIR}\")
    if(NOT IS_ABSOLUTE \"\${desktop_dir}\")
        set(desktop_dir \"\${CMAKE_INSTALL_PREFIX}/\${desktop_dir}\")
    endif()
    set(studio \"\${CMAKE_INSTALL_PREFIX}/Kestio.app/Contents/Linux/Kestio\")
    foreach(entry \"\${CMAKE_INSTALL_PREFIX}/Kestio.app/Contents/Resources/kestio.desktop\"
                  \"\${desktop_dir}/kestio.desktop\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${entry}\")
        kestio_write_desktop_entry(\"${kestio_resources}/kestio.desktop\" \"\${studio}\"
            \"\$ENV{DESTDIR}\${entry}\")
    endforeach()
")

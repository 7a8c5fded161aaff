# Writes the studio's desktop entry from resources/io.kestio.Kestio.desktop for a studio executable
# at a given absolute path. Used at configure time for the build tree's bundle and at
# install time (cmake --install) for the installed one.
#
#   kestio_write_desktop_entry(<template> <studio executable> <output file>)

# The Exec value for one program path: quoted as the Desktop Entry rules ask (inside the
# double quotes '"', '`', '$' and '\' take a backslash), then escaped once more as a
# string value (each backslash doubled), with '%' written as "%%" so it is no field code.
function(kestio_desktop_exec out path)
    if(path MATCHES "[\n\r\t]")
        message(FATAL_ERROR "The studio path cannot stand in a desktop entry: ${path}")
    endif()
    set(quoted "${path}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\`" quoted "${quoted}")
    string(REPLACE "$" "\\$" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

function(kestio_write_desktop_entry template executable output)
    kestio_desktop_exec(KESTIO_DESKTOP_EXEC "${executable}")
    configure_file("${template}" "${output}" @ONLY)
endfunction()

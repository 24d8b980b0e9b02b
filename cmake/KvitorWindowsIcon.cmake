# The program's icon as a resource of a Windows executable, for Explorer, the Start
# menu shortcut and the taskbar: an .ico made at build time from the icon's pictures
# in data/icons (16 to 256 pixels) with ImageMagick. Without ImageMagick the
# executable gets no icon (the windows still show it: Qt takes it from the program's
# resources).
function(kvitor_windows_icon target)
    if(CMAKE_HOST_WIN32)
        # Windows has a convert.exe of its own, for file systems.
        find_program(KVITOR_IMAGEMAGICK NAMES magick)
    else()
        find_program(KVITOR_IMAGEMAGICK NAMES convert magick)
    endif()
    if(NOT KVITOR_IMAGEMAGICK)
        message(STATUS "ImageMagick not found: ${target}.exe is built without its icon")
        return()
    endif()
    set(pictures "")
    foreach(size IN ITEMS 16 32 48 64 128 256)
        list(APPEND pictures "${CMAKE_SOURCE_DIR}/data/icons/kvitor-${size}.png")
    endforeach()
    set(ico "${CMAKE_CURRENT_BINARY_DIR}/${target}.ico")
    add_custom_command(OUTPUT "${ico}"
        COMMAND "${KVITOR_IMAGEMAGICK}" ${pictures} "${ico}"
        DEPENDS ${pictures}
        COMMENT "Making the icon of ${target}.exe"
        VERBATIM)
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-icon.rc")
    # IDI_ICON1: the name Qt's windows platform looks for as the windows' default icon.
    file(WRITE "${rc}" "IDI_ICON1 ICON \"${ico}\"\n")
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ico}")
    target_sources(${target} PRIVATE "${rc}")
endfunction()

# The Windows build's program directory runs as it is: the DLLs of Qt, of the libraries
# and of the MinGW-w64 runtime, and Qt's plugins, are copied beside the executables at
# configure time (they come from the cache of scripts/build-windows and do not change
# while a build folder lives), and installed with the program.
# There is no windeployqt in qtbase 6.4, hence the list.

set(KVITOR_WINDOWS_DLLS "")
foreach(prefix IN LISTS KVITOR_WINDOWS_PREFIX)
    # Most libraries put their DLL into bin/, libqrencode into lib/.
    file(GLOB dlls "${prefix}/bin/*.dll" "${prefix}/lib/*.dll")
    list(APPEND KVITOR_WINDOWS_DLLS ${dlls})
endforeach()
# Qt6Test.dll serves the tests only. (Qt6Network serves the program's single running copy.)
list(FILTER KVITOR_WINDOWS_DLLS EXCLUDE REGEX "/Qt6(Test|OpenGL|Sql|Xml|Concurrent|DBus)[^/]*\\.dll$")
# Printing without an office application goes through Qt's print support.
if(NOT KVITOR_WINDOWS_DLLS MATCHES "/Qt6PrintSupport\\.dll")
    message(FATAL_ERROR "Qt6PrintSupport.dll is not under KVITOR_WINDOWS_PREFIX (${KVITOR_WINDOWS_PREFIX})")
endif()
set(KVITOR_WINDOWS_TEST_DLLS "")
foreach(prefix IN LISTS KVITOR_WINDOWS_PREFIX)
    if(EXISTS "${prefix}/bin/Qt6Test.dll")
        list(APPEND KVITOR_WINDOWS_TEST_DLLS "${prefix}/bin/Qt6Test.dll")
    endif()
endforeach()

foreach(runtime IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The MinGW-w64 runtime ${runtime} was not found")
    endif()
    list(APPEND KVITOR_WINDOWS_DLLS "${found}")
endforeach()

set(KVITOR_WINDOWS_PLUGIN_DIRS "")
foreach(prefix IN LISTS KVITOR_WINDOWS_PREFIX)
    # Qt 6.4 builds its Windows print support into Qt6PrintSupport.dll; a Qt that ships it as
    # the windowsprintersupport plugin puts it into printsupport/.
    foreach(kind IN ITEMS platforms styles imageformats printsupport)
        if(IS_DIRECTORY "${prefix}/plugins/${kind}")
            list(APPEND KVITOR_WINDOWS_PLUGIN_DIRS "${prefix}/plugins/${kind}")
        endif()
    endforeach()
endforeach()
if(NOT KVITOR_WINDOWS_PLUGIN_DIRS)
    message(FATAL_ERROR "No Qt plugins under KVITOR_WINDOWS_PREFIX (${KVITOR_WINDOWS_PREFIX})")
endif()

file(COPY ${KVITOR_WINDOWS_DLLS} ${KVITOR_WINDOWS_PLUGIN_DIRS} DESTINATION "${KVITOR_PROGRAM_DIR}")
install(FILES ${KVITOR_WINDOWS_DLLS} DESTINATION .)
install(DIRECTORY ${KVITOR_WINDOWS_PLUGIN_DIRS} DESTINATION . FILES_MATCHING PATTERN "*.dll")

# Qt's own texts in Russian (message box buttons, context menus): the program loads them
# from translations/ beside itself. The translation files are the same on every platform;
# they come from the host's Qt (Debian's qt6-translations-l10n).
set(KVITOR_WINDOWS_TRANSLATIONS "")
foreach(name IN ITEMS qtbase_ru.qm)
    if(EXISTS "/usr/share/qt6/translations/${name}")
        list(APPEND KVITOR_WINDOWS_TRANSLATIONS "/usr/share/qt6/translations/${name}")
    endif()
endforeach()
if(KVITOR_WINDOWS_TRANSLATIONS)
    file(COPY ${KVITOR_WINDOWS_TRANSLATIONS} DESTINATION "${KVITOR_PROGRAM_DIR}/translations")
    install(FILES ${KVITOR_WINDOWS_TRANSLATIONS} DESTINATION translations)
else()
    message(STATUS "Qt's Russian texts not found (qt6-translations-l10n): Qt's buttons stay English")
endif()

if(KVITOR_BUILD_TESTS)
    file(COPY ${KVITOR_WINDOWS_TEST_DLLS} DESTINATION "${KVITOR_PROGRAM_DIR}")
    # The offscreen platform on Windows reads fonts from <program directory>/lib/fonts
    # only (Wine drops QT_QPA_FONTDIR from the environment); the window tests measure text.
    file(GLOB test_fonts /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf
        /usr/share/fonts/truetype/liberation2/*.ttf)
    if(test_fonts)
        file(COPY ${test_fonts} DESTINATION "${KVITOR_PROGRAM_DIR}/lib/fonts")
    endif()
endif()

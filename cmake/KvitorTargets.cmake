# Helpers shared by every target of the project.

set(KVITOR_TEST_TIMEOUT 120 CACHE STRING "Seconds a single test program may run")

function(kvitor_set_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /WX /utf-8 /permissive-)
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Werror -Wold-style-cast -Wshadow -Wnon-virtual-dtor)
    endif()
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_FOREACH QT_NO_KEYWORDS
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_STRICT_ITERATORS)
endfunction()

# The layers of the program, lowest first. A library of ours links only libraries of
# lower layers, so every dependency points down: the shell over the windows, the windows
# over the logic, the logic over records and the office interfaces, all over common.
#   common    results, messages, the program directory, amounts
#   core      record files; the office interfaces and what they carry
#   logic     a window's logic, the QR code, the engine choice, widget helpers
#   printing  the print operations and the engines, side by side: neither knows the other
#   rendering the built-in renderer of the engine's filled copies (QtGui), above the engines
#   windows   the windows
#   shell     the main window and the engines the program prints with
#   program   the executable
#   tests     fixtures shared by test programs
set(KVITOR_LAYERS common core logic printing rendering windows shell program tests)

# Puts `target` into `layer`; kvitor_check_dependencies() checks every link against it.
function(kvitor_set_layer target layer)
    if(NOT layer IN_LIST KVITOR_LAYERS)
        message(FATAL_ERROR "${target}: layer '${layer}' is none of: ${KVITOR_LAYERS}")
    endif()
    set_property(TARGET ${target} PROPERTY KVITOR_LAYER ${layer})
    set_property(GLOBAL APPEND PROPERTY KVITOR_LAYERED_TARGETS ${target})
endfunction()

# Makes the headers among `sources` that lie under src/ includable by their path under
# src/ ("records/recordfile.h") for the target and, with PUBLIC, for what links it, and
# nothing else: each target's include folder in the build tree holds one forwarding
# header per header of its own, so an include of another target's header fails unless
# that target is linked.
function(kvitor_export_headers target scope)
    set(root "${CMAKE_BINARY_DIR}/include/${target}")
    set(made "")
    foreach(source IN LISTS ARGN)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT path MATCHES "\\.h$")
            continue()
        endif()
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/src" "${path}")
        if(relative MATCHES "^\\.\\./")
            continue()
        endif()
        # Rewritten only when the text changes, so a configure does not rebuild everything.
        file(CONFIGURE OUTPUT "${root}/${relative}" CONTENT "#include \"${path}\"\n")
        list(APPEND made "${root}/${relative}")
    endforeach()
    # A header moved to another target must stop being found here.
    file(GLOB_RECURSE present LIST_DIRECTORIES false "${root}/*")
    foreach(old IN LISTS present)
        if(NOT old IN_LIST made)
            file(REMOVE "${old}")
        endif()
    endforeach()
    target_include_directories(${target} ${scope} "${root}")
endfunction()

# A logic library: plain C++ on QtCore. It must never reach QtGui or QtWidgets,
# directly or through another library; kvitor_check_dependencies() enforces it.
# LIBS are linked PRIVATE; PUBLIC_LIBS only where a public header needs their types.
function(kvitor_logic_library name)
    cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    kvitor_set_layer(${name} "${ARG_LAYER}")
    kvitor_export_headers(${name} PUBLIC ${ARG_SOURCES})
    # QString and Result are in every header.
    target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
    kvitor_set_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY KVITOR_LOGIC_LIBRARIES ${name})
endfunction()

# A painting library: QtGui without widgets, to lay out and draw pages on any paint device.
function(kvitor_gui_library name)
    cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    kvitor_set_layer(${name} "${ARG_LAYER}")
    kvitor_export_headers(${name} PUBLIC ${ARG_SOURCES})
    # QPainter and QPageLayout are in its headers.
    target_link_libraries(${name} PUBLIC Qt6::Gui ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
    kvitor_set_warnings(${name})
endfunction()

# A widget library: windows and dialogs on top of the logic libraries.
function(kvitor_widget_library name)
    cmake_parse_arguments(ARG "" "LAYER" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    kvitor_set_layer(${name} "${ARG_LAYER}")
    kvitor_export_headers(${name} PUBLIC ${ARG_SOURCES})
    # QWidget is in every header.
    target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
    kvitor_set_warnings(${name})
endfunction()

function(_kvitor_direct_links target out)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
    set(found "")
    foreach(dep IN LISTS links ilinks)
        if(dep MATCHES "^\\$<LINK_ONLY:(.*)>$")
            set(dep "${CMAKE_MATCH_1}")
        endif()
        if(NOT dep OR dep MATCHES "NOTFOUND$" OR dep IN_LIST found)
            continue()
        endif()
        if(TARGET ${dep})
            get_target_property(aliased ${dep} ALIASED_TARGET)
            if(aliased)
                set(dep ${aliased})
            endif()
        endif()
        list(APPEND found ${dep})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_kvitor_collect_links target out)
    set(seen ${${out}})
    _kvitor_direct_links(${target} direct)
    foreach(dep IN LISTS direct)
        if(dep IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${dep})
        if(TARGET ${dep})
            get_target_property(imported ${dep} IMPORTED)
            if(NOT imported)
                _kvitor_collect_links(${dep} seen)
            endif()
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a logic library links, even indirectly, a GUI module, or
# when a library of ours links one of the same or a higher layer.
function(kvitor_check_dependencies)
    get_property(libs GLOBAL PROPERTY KVITOR_LOGIC_LIBRARIES)
    foreach(lib IN LISTS libs)
        set(all "")
        _kvitor_collect_links(${lib} all)
        foreach(dep IN LISTS all)
            if(dep MATCHES "Qt6?::(Gui|Widgets|OpenGL|OpenGLWidgets)$" OR dep MATCHES "Qt6(Gui|Widgets)")
                message(FATAL_ERROR
                    "Logic library ${lib} links ${dep}; logic libraries may use QtCore only.")
            endif()
        endforeach()
    endforeach()

    get_property(layered GLOBAL PROPERTY KVITOR_LAYERED_TARGETS)
    foreach(target IN LISTS layered)
        get_target_property(layer ${target} KVITOR_LAYER)
        list(FIND KVITOR_LAYERS ${layer} level)
        _kvitor_direct_links(${target} direct)
        foreach(dep IN LISTS direct)
            if(NOT TARGET ${dep})
                continue()
            endif()
            get_target_property(depLayer ${dep} KVITOR_LAYER)
            if(NOT depLayer)
                continue()
            endif()
            list(FIND KVITOR_LAYERS ${depLayer} depLevel)
            if(NOT depLevel LESS level)
                message(FATAL_ERROR
                    "${target} (layer ${layer}) links ${dep} (layer ${depLayer}): a dependency "
                    "points the wrong way. A library links only libraries of lower layers "
                    "(${KVITOR_LAYERS}, lowest first).")
            endif()
        endforeach()
    endforeach()
endfunction()

# Registers a test program with CTest: run in the program directory, with a timeout.
function(_kvitor_register_test name timeout environment)
    # The program is named by its target, so that a cross build runs it through the
    # toolchain's emulator (Wine). Under AddressSanitizer it runs through a launcher that
    # runs it again only when the leak checker itself crashed at its end.
    set(command ${name})
    if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address" AND NOT WIN32)
        set(command "${CMAKE_SOURCE_DIR}/tests/support/sanitized-run" $<TARGET_FILE:${name}>)
    endif()
    add_test(NAME ${name} COMMAND ${command} ${ARGN} WORKING_DIRECTORY "${KVITOR_PROGRAM_DIR}")
    if(NOT timeout)
        set(timeout ${KVITOR_TEST_TIMEOUT})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "${environment}KVITOR_SOURCE_DIR=${CMAKE_SOURCE_DIR};KVITOR_PROGRAM_DIR=${KVITOR_PROGRAM_DIR}")
endfunction()

# A GoogleTest program for logic; it links what it tests and nothing more.
function(kvitor_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    kvitor_set_warnings(${name})
    _kvitor_register_test(${name} "${ARG_TIMEOUT}" "")
endfunction()

# A QTest program driving real widgets on the offscreen platform.
function(kvitor_add_qtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets)
    kvitor_set_warnings(${name})
    if(WIN32)
        # Wine drops QT_* variables from the environment, so the platform is named on
        # the command line, where a test without a QGuiApplication (QTEST_GUILESS_MAIN)
        # would refuse it. On Windows QTest's plain text goes to the debugger, not to
        # the standard output; its TAP log goes to the standard output.
        set(platform -platform offscreen)
        foreach(source IN LISTS ARG_SOURCES)
            get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
            if(source MATCHES "\\.cpp$" AND EXISTS "${source}")
                file(STRINGS "${source}" guiless REGEX "QTEST_(GUILESS|APPLESS)_MAIN")
                if(guiless)
                    set(platform "")
                endif()
            endif()
        endforeach()
        _kvitor_register_test(${name} "${ARG_TIMEOUT}" "" ${platform} -o -,tap)
    else()
        _kvitor_register_test(${name} "${ARG_TIMEOUT}" "QT_QPA_PLATFORM=offscreen;")
    endif()
endfunction()

# A Google Benchmark program; built with the project, never run by the tests.
function(kvitor_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    kvitor_set_warnings(${name})
endfunction()

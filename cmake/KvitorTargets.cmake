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

# A logic library: plain C++ on QtCore. It must never reach QtGui or QtWidgets,
# directly or through another library; kvitor_check_logic_libraries() enforces it.
function(kvitor_logic_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LIBS})
    kvitor_set_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY KVITOR_LOGIC_LIBRARIES ${name})
endfunction()

# A widget library: windows and dialogs on top of the logic libraries.
function(kvitor_widget_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_LIBS})
    kvitor_set_warnings(${name})
endfunction()

function(_kvitor_collect_links target out)
    set(seen ${${out}})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS links ilinks)
        if(dep MATCHES "^\\$<LINK_ONLY:(.*)>$")
            set(dep "${CMAKE_MATCH_1}")
        endif()
        if(NOT dep OR dep MATCHES "NOTFOUND$" OR dep IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${dep})
        if(TARGET ${dep})
            get_target_property(aliased ${dep} ALIASED_TARGET)
            if(aliased)
                list(APPEND seen ${aliased})
                set(dep ${aliased})
            endif()
            get_target_property(imported ${dep} IMPORTED)
            if(NOT imported)
                _kvitor_collect_links(${dep} seen)
            endif()
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a logic library links, even indirectly, a GUI module.
function(kvitor_check_logic_libraries)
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
endfunction()

# Registers a test program with CTest: run in the program directory, with a timeout.
function(_kvitor_register_test name timeout environment)
    add_test(NAME ${name} COMMAND ${name} ${ARGN} WORKING_DIRECTORY "${KVITOR_PROGRAM_DIR}")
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
        # the command line. On Windows QTest's plain text goes to the debugger, not to
        # the standard output; its TAP log goes to the standard output.
        _kvitor_register_test(${name} "${ARG_TIMEOUT}" "" -platform offscreen -o -,tap)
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

# Finds the LibreOffice SDK (Debian: libreoffice-dev) and generates the C++ headers of
# the UNO types a module needs.
#
# Debian's SDK ships the UNO runtime headers (sal, rtl, cppu, cppuhelper, com/sun/star/uno)
# and cppumaker, but no header for any API type: those are generated here at build time
# from the office's own type libraries (types.rdb and types/offapi.rdb).
#
# Sets LIBREOFFICE_SDK_FOUND, LIBREOFFICE_PROGRAM_DIR, and defines
#   kvitor_add_uno_module(name TYPES type... SOURCES file...)
# which builds a loadable module linked against the UNO runtime.

set(_lo_hints /usr/lib/libreoffice /usr/lib64/libreoffice /opt/libreoffice)
find_program(LIBREOFFICE_CPPUMAKER cppumaker PATHS ${_lo_hints} PATH_SUFFIXES sdk/bin NO_DEFAULT_PATH)
find_path(LIBREOFFICE_INCLUDE_DIR cppuhelper/bootstrap.hxx
    PATHS /usr/include/libreoffice ${_lo_hints} PATH_SUFFIXES sdk/include)
# sal/typesizes.h is architecture-dependent and lies apart in Debian.
find_path(LIBREOFFICE_ARCH_INCLUDE_DIR sal/typesizes.h
    PATHS "/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/libreoffice" ${LIBREOFFICE_INCLUDE_DIR})
find_path(LIBREOFFICE_PROGRAM_DIR types.rdb PATHS ${_lo_hints} PATH_SUFFIXES program NO_DEFAULT_PATH)
foreach(_lib uno_cppu uno_cppuhelpergcc3 uno_sal uno_salhelpergcc3)
    string(TOUPPER ${_lib} _var)
    find_library(LIBREOFFICE_${_var}_LIBRARY ${_lib} PATHS ${_lo_hints} PATH_SUFFIXES sdk/lib NO_DEFAULT_PATH)
    list(APPEND _lo_libs LIBREOFFICE_${_var}_LIBRARY)
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibreOfficeSdk
    REQUIRED_VARS LIBREOFFICE_CPPUMAKER LIBREOFFICE_INCLUDE_DIR LIBREOFFICE_ARCH_INCLUDE_DIR
        LIBREOFFICE_PROGRAM_DIR ${_lo_libs})
set(LIBREOFFICE_SDK_FOUND ${LibreOfficeSdk_FOUND})

function(kvitor_add_uno_module name)
    cmake_parse_arguments(ARG "" "" "TYPES;SOURCES" ${ARGN})
    set(rdbs "${LIBREOFFICE_PROGRAM_DIR}/types.rdb")
    if(EXISTS "${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb")
        list(APPEND rdbs "${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb")
    endif()
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}-uno-headers")
    list(JOIN ARG_TYPES ";" types)
    # cppumaker writes the named types and every type they depend on.
    add_custom_command(
        OUTPUT "${out}/stamp"
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${out}"
        COMMAND "${LIBREOFFICE_CPPUMAKER}" -Gc "-O${out}" "-T${types}" ${rdbs}
        COMMAND "${CMAKE_COMMAND}" -E touch "${out}/stamp"
        DEPENDS ${rdbs}
        COMMENT "Generating the C++ headers of the UNO types for ${name}"
        VERBATIM)
    add_custom_target(${name}_uno_headers DEPENDS "${out}/stamp")

    add_library(${name} MODULE ${ARG_SOURCES})
    add_dependencies(${name} ${name}_uno_headers)
    target_include_directories(${name} SYSTEM PRIVATE
        "${out}" "${LIBREOFFICE_INCLUDE_DIR}" "${LIBREOFFICE_ARCH_INCLUDE_DIR}")
    # Its own header only: the module knows nothing else of the program.
    kvitor_export_headers(${name} PRIVATE ${ARG_SOURCES})
    target_compile_definitions(${name} PRIVATE LINUX UNX CPPU_ENV=gcc3)
    target_link_libraries(${name} PRIVATE
        ${LIBREOFFICE_UNO_CPPUHELPERGCC3_LIBRARY} ${LIBREOFFICE_UNO_CPPU_LIBRARY}
        ${LIBREOFFICE_UNO_SALHELPERGCC3_LIBRARY} ${LIBREOFFICE_UNO_SAL_LIBRARY})
    # The UNO runtime's own dependencies lie in the office's program folder only.
    target_link_options(${name} PRIVATE
        "LINKER:-rpath-link,${LIBREOFFICE_PROGRAM_DIR}" "LINKER:-rpath,${LIBREOFFICE_PROGRAM_DIR}")
    set_target_properties(${name} PROPERTIES
        PREFIX "lib"
        LIBRARY_OUTPUT_DIRECTORY "${KVITOR_PROGRAM_DIR}"
        CXX_VISIBILITY_PRESET hidden)
    kvitor_set_warnings(${name})
endfunction()

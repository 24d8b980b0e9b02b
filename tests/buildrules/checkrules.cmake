# Configures the tiny project in ./project once per case and checks that the dependency
# check lets the layered graph through and stops every broken one with its own message.
# cmake -DKVITOR_CMAKE_DIR=<cmake/> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -P checkrules.cmake
set(cases
    "layered|"
    "wrong_way|records \\(layer core\\) links form \\(layer logic\\): a dependency points the wrong way"
    "same_layer|editor \\(layer logic\\) links form \\(layer logic\\): a dependency points the wrong way"
    "logic_links_widgets|Logic library form links Qt6::Widgets"
    "logic_reaches_widgets|Logic library form links Qt6::(Widgets|Gui)"
    "unknown_layer|form: layer 'middle' is none of")

set(failures "")
foreach(entry IN LISTS cases)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} case)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${entry}" ${from} -1 expected)
    set(build "${WORK_DIR}/${case}")
    file(REMOVE_RECURSE "${build}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/project" -B "${build}"
            -G "${GENERATOR}" -DCASE=${case} -DKVITOR_CMAKE_DIR=${KVITOR_CMAKE_DIR}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            list(APPEND failures "${case}: refused a layered graph:\n${out}${err}")
        else()
            message(STATUS "${case}: configured")
        endif()
    elseif(result EQUAL 0)
        list(APPEND failures "${case}: configured, the check let it through")
    elseif(NOT said MATCHES "${expected}")
        list(APPEND failures "${case}: failed without '${expected}':\n${out}${err}")
    else()
        message(STATUS "${case}: refused as expected")
    endif()
endforeach()

if(failures)
    string(JOIN "\n" text ${failures})
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "The dependency check passes the layered graph and refuses every broken one")

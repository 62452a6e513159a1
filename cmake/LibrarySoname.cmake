# vellumor_soname(OUT FILE): the soname recorded in the shared library FILE (its DT_SONAME), the name a
# program linked to it loads it by. Read from the file itself: the file's name need not tell it.
function(vellumor_soname out file)
    find_program(VELLUMOR_READELF NAMES readelf REQUIRED)
    # Untranslated, so that the line is found in any language.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${VELLUMOR_READELF} --dynamic "${file}"
                    OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    if(failed OR NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
        message(FATAL_ERROR "cannot read the soname of ${file}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

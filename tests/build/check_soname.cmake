# cmake -DFILE=<library> -DEXPECTED=<soname> -P check_soname.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/LibrarySoname.cmake)
vellumor_soname(soname "${FILE}")
if(NOT soname STREQUAL EXPECTED)
    message(FATAL_ERROR "read the soname ${soname} from ${FILE}, expected ${EXPECTED}")
endif()
message(STATUS "${FILE}: ${soname}")

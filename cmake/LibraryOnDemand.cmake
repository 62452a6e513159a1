include(${CMAKE_CURRENT_LIST_DIR}/LibrarySoname.cmake)

# vellumor_library_on_demand(TARGET MODULE LIBRARY SOURCES...): a static library of the stand-ins of a
# shared library's calls that open the library on first use (common/LibraryOnDemand.h). The library is
# opened by the soname of the file this build finds for the pkg-config MODULE (LIBRARY: its name for
# the linker), never by a name written in the code: distributions and versions differ in it. The
# sources see it as <MODULE>_SONAME.
function(vellumor_library_on_demand target module library)
    add_library(${target} STATIC ${ARGN})
    find_library(file NAMES ${library} HINTS ${${module}_LIBRARY_DIRS} NO_CACHE REQUIRED)
    file(REAL_PATH "${file}" file)
    vellumor_soname(soname "${file}")
    target_compile_definitions(${target} PRIVATE ${module}_SONAME="${soname}")
    target_include_directories(${target} PUBLIC ${${module}_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC library_on_demand PRIVATE project_settings)
endfunction()

# libfdt is compiled from Debian's source tarball: the packaged library is ARMv5TE and reads a stack
# guard through the global offset table, so the memory-start probe could not call it.
set(LIBFDT_TARBALL "" CACHE FILEPATH "The device-tree-compiler 1.7.2 tarball; else fetched")
set(libfdt_sha256 92d8ca769805ae1f176204230438fe52808f4e1c7944053c9eec0e649b237539)

set(libfdt_tarball ${LIBFDT_TARBALL})
if(NOT libfdt_tarball)
    cmake_path(SET downloads NORMALIZE ${PROJECT_BINARY_DIR}/../downloads)
    set(libfdt_tarball ${downloads}/device-tree-compiler_1.7.2.orig.tar.xz)
    if(EXISTS ${libfdt_tarball})
        file(SHA256 ${libfdt_tarball} sha256)
        if(NOT sha256 STREQUAL libfdt_sha256)
            file(REMOVE ${libfdt_tarball}) # What a broken download has left.
        endif()
    endif()
    if(NOT EXISTS ${libfdt_tarball})
        message(STATUS "Fetching libfdt")
        execute_process(COMMAND_ERROR_IS_FATAL ANY COMMAND ${PROJECT_SOURCE_DIR}/tools/apt_fetch.sh
            source trixie device-tree-compiler ${downloads})
    endif()
endif()

file(SHA256 ${libfdt_tarball} sha256)
if(NOT sha256 STREQUAL libfdt_sha256)
    message(FATAL_ERROR "${libfdt_tarball} has SHA-256 ${sha256}, not ${libfdt_sha256}")
endif()
file(ARCHIVE_EXTRACT INPUT ${libfdt_tarball} DESTINATION ${PROJECT_BINARY_DIR}/libfdt
    PATTERNS */libfdt)
set(libfdt ${PROJECT_BINARY_DIR}/libfdt/dtc-1.7.2/libfdt)

# Both roads read trees; only the UEFI road writes them.
add_library(fdt_read STATIC ${libfdt}/fdt.c ${libfdt}/fdt_ro.c)
target_include_directories(fdt_read SYSTEM PUBLIC ${libfdt})
target_compile_options(fdt_read PRIVATE ${PLAIN_ROAD_FLAGS})

add_library(fdt_write STATIC
    ${libfdt}/fdt_empty_tree.c ${libfdt}/fdt_rw.c ${libfdt}/fdt_sw.c ${libfdt}/fdt_wip.c)
target_link_libraries(fdt_write PUBLIC fdt_read)
target_compile_options(fdt_write PRIVATE ${UEFI_ROAD_FLAGS})

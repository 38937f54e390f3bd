# How code is compiled for the target. ARCHITECTURE.md says why, under "Limits".
enable_language(ASM)

add_compile_options(
    -Os -ffreestanding -fbuiltin -fpic -fvisibility=hidden -fno-short-enums
    -ffunction-sections -fdata-sections -fno-unwind-tables
    -mfloat-abi=soft -mgeneral-regs-only -mno-unaligned-access
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    "$<$<COMPILE_LANGUAGE:ASM>:-Wa,--fatal-warnings>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:--include=${PROJECT_SOURCE_DIR}/include/pc_relative.h>"
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-threadsafe-statics>")
add_link_options(-nostdlib -fno-short-enums -Wl,--gc-sections,--fatal-warnings)

# The plain road runs on every core. The UEFI road needs the large physical address extension, and
# so ARMv7, where Thumb-2 is the smaller code.
set(PLAIN_ROAD_FLAGS -march=armv4 -marm)
set(UEFI_ROAD_FLAGS -march=armv7-a -mthumb)

# Links `target` by `script` and writes its bytes alone to `file`.
function(make_raw_program target script file)
    cmake_path(ABSOLUTE_PATH script)
    target_link_options(${target} PRIVATE -T${script})
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${script})
    add_custom_command(TARGET ${target} POST_BUILD BYPRODUCTS ${file}
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${file})
endfunction()

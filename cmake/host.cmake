# Everything on the host runs under the sanitizers.
add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# On the host, code of either road reports its coverage to the fuzzers.
set(PLAIN_ROAD_FLAGS -fsanitize=fuzzer-no-link)
set(UEFI_ROAD_FLAGS -fsanitize=fuzzer-no-link)

set(TARGET_BUILD ${PROJECT_BINARY_DIR}/../target CACHE PATH "The target build that the tests boot")

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# add_host_test(name SOURCES file... LIBRARIES library...)
function(add_host_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 240)
endfunction()

# add_fuzzer(name RUNS count SOURCES file... LIBRARIES library...)
# The test of the same name is a short run with a fixed seed.
function(add_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUNS" "SOURCES;LIBRARIES")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    add_test(NAME ${name} COMMAND ${name} -seed=1 -runs=${arg_RUNS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 240)
endfunction()

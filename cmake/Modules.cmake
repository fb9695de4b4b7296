include(GoogleTest)

# Builds just the tests that are worth running under the thread sanitizer.
add_custom_target(threaded_tests)

# halvane_add_tests(<name> SOURCES <files> [LINK <targets>] [THREADED] [ENVIRONMENT <NAME=value>])
#
# The GoogleTest program <name>_tests. THREADED also runs it under the thread sanitizer.
function(halvane_add_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "THREADED" "" "SOURCES;LINK;ENVIRONMENT")
    if(NOT BUILD_TESTING)
        return()
    endif()
    set(target ${name}_tests)
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LINK} halvane::testing GTest::gmock_main)

    set(launcher env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
    set_target_properties(${target} PROPERTIES
        CROSSCOMPILING_EMULATOR "${launcher};${ARG_ENVIRONMENT}")
    set(label ${name})
    if(ARG_THREADED)
        add_dependencies(threaded_tests ${target})
        set(label ${name}_threaded)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_PREFIX ${name}. PROPERTIES LABELS ${label})
endfunction()

# halvane_add_module(<name> [PUBLIC <targets>] [PRIVATE <targets>] [TESTS_LINK <targets>] [THREADED])
#
# The library halvane::<name> from this directory's include/ and src/, and its tests from tests/.
# A module sees the headers of what it links and no others.
function(halvane_add_module name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "THREADED" "" "PUBLIC;PRIVATE;TESTS_LINK")
    set(target halvane_${name})

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/*.cpp)
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC include PRIVATE src)
        target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE include)
        target_link_libraries(${target} INTERFACE ${ARG_PUBLIC})
    endif()
    add_library(halvane::${name} ALIAS ${target})

    file(GLOB_RECURSE tests CONFIGURE_DEPENDS tests/*.cpp)
    # In a module whose tests are not all threaded, those under tests/threaded/ start no OpenCV
    # parallel work and form a program of their own that runs under the thread sanitizer too.
    file(GLOB_RECURSE threadedTests CONFIGURE_DEPENDS tests/threaded/*.cpp)
    if(threadedTests AND NOT ARG_THREADED)
        list(REMOVE_ITEM tests ${threadedTests})
    else()
        set(threadedTests)
    endif()
    if(tests AND BUILD_TESTING)
        if(ARG_THREADED)
            set(threaded THREADED)
        endif()
        halvane_add_tests(${name} ${threaded}
            SOURCES ${tests} LINK ${target} ${ARG_PRIVATE} ${ARG_TESTS_LINK})
        target_include_directories(${name}_tests PRIVATE src tests)
    endif()
    if(threadedTests AND BUILD_TESTING)
        halvane_add_tests(${name}_on_threads THREADED
            SOURCES ${threadedTests} LINK ${target} ${ARG_PRIVATE} ${ARG_TESTS_LINK})
        target_include_directories(${name}_on_threads_tests PRIVATE src tests)
    endif()
endfunction()

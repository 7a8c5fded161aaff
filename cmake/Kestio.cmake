# Shared flags and the two helpers every target uses.
#
#   kestio_add_library(<Target> [LINKS <deps>...] [EXCLUDE <regex>...])
#     Sources are every .cpp below the calling folder (new files need no CMake edit);
#     public headers live in include/<Target>/. A folder with no sources yet makes an
#     interface target so the dependency graph exists from the start.
#
#   kestio_add_test(<Name> DIR <folder> LINKS <deps>... [LABELS <labels>...] [MAIN <target>])
#     One GoogleTest executable from every .cpp in <folder>; a TestMain.cpp there, or a
#     shared main target given as MAIN, replaces gtest_main.

set(KESTIO_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wold-style-cast -Wimplicit-fallthrough)

add_library(kestio_flags INTERFACE)
target_compile_options(kestio_flags INTERFACE ${KESTIO_WARNINGS})
if(KESTIO_WERROR)
    # GCC 12 reports std::optional members as maybe-uninitialized at -O2 (GCC bug 80635);
    # it stays a warning so optimized builds are not blocked by false positives.
    target_compile_options(kestio_flags INTERFACE -Werror -Wno-error=maybe-uninitialized)
endif()
target_compile_definitions(kestio_flags INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER
    $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
if(KESTIO_SANITIZE)
    target_compile_options(kestio_flags INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(kestio_flags INTERFACE -fsanitize=address,undefined)
endif()

function(kestio_add_library target)
    cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(skip IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${skip}")
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC
            "${CMAKE_CURRENT_SOURCE_DIR}/include"
            PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
        target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE kestio_flags)
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        if(ARG_LINKS MATCHES "Qt6::")
            set_target_properties(${target} PROPERTIES AUTOMOC ON)
        endif()
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
        target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

function(kestio_add_test name)
    cmake_parse_arguments(ARG "" "DIR;MAIN" "LINKS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} kestio_test_support
        GTest::gtest GTest::gmock kestio_flags)
    # A folder with its own TestMain.cpp (say, to create a QGuiApplication) skips gtest_main.
    if(ARG_MAIN)
        target_link_libraries(${name} PRIVATE ${ARG_MAIN})
    elseif(NOT EXISTS "${ARG_DIR}/TestMain.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    # Suites named "...Child" only run inside a child process that a test starts (with
    # their own environment); CTest does not register them on their own. Every
    # instantiation is named, so the names leave out the values (which GoogleTest prints as
    # raw bytes for a struct).
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        TEST_FILTER "-*Child.*"
        PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Our sources compile with -Wall -Wextra; Debian's JUCE module sources without warnings (they are
# not ours to fix), and JUCE's headers are system headers to our sources.

# Every source directory with targets, the top one included.
function(sostra_source_directories directory out)
    set(found "${directory}")
    get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        sostra_source_directories("${child}" below)
        list(APPEND found ${below})
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Called once at the end of the top CMakeLists.txt, when every target exists.
function(sostra_quiet_juce_modules)
    sostra_source_directories("${CMAKE_SOURCE_DIR}" directories)
    get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)

    set(module_sources "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" OR NOT target MATCHES "^juce_")
            continue()
        endif()

        get_target_property(sources ${target} INTERFACE_SOURCES)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.(c|cc|cpp|cxx|mm|m)$" AND source MATCHES "^${JUCE_MODULES_DIR}/")
                list(APPEND module_sources "${source}")
            endif()
        endforeach()

        get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(includes)
            set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${includes})
        endif()
    endforeach()

    # In the sanitizer build JUCE's own undefined-behaviour reports can be suppressed one by one
    # (tests/support/ubsan-suppressions.txt), which only works for checks that can recover;
    # every report that is not suppressed still ends the program (halt_on_error).
    set(module_options "-w")
    if(SOSTRA_SANITIZE)
        list(APPEND module_options "-fsanitize-recover=undefined")
    endif()

    if(module_sources)
        set_source_files_properties(${module_sources} DIRECTORY ${directories} PROPERTIES COMPILE_OPTIONS "${module_options}")
    endif()
endfunction()

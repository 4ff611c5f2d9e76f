# A COM server DLL that links no C or C++ runtime: entry point DllMain, only
# the system libraries it names, and on ARM64 (clang and lld, no libgcc and
# no system import libraries) import libraries made from its .def lists.
#   vantrel_runtime_free_dll(<target> LIBRARIES <system libraries...> ARM64_IMPORTS <.def files...>)
# The caller clears CMAKE_CXX_STANDARD_LIBRARIES in its own folder.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Freestanding.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ImportLibraries.cmake)

function(vantrel_runtime_free_dll target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LIBRARIES;ARM64_IMPORTS")
    vantrel_freestanding(${target})
    set(options -nostdlib -Wl,-e,DllMain -Wl,--subsystem,windows)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|ARM64|arm64)$")
        # The stack probe of the decoder's large frame comes from com/.
        target_link_options(${target} PRIVATE ${options} -Wl,--no-insert-timestamp)
        vantrel_link_def_imports(${target} ${ARG_ARM64_IMPORTS})
    else()
        target_link_options(${target} PRIVATE ${options})
        # libgcc only for ___chkstk_ms, the stack probe of the decoder's large frame.
        target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} gcc)
    endif()
endfunction()

# Debian's JUCE 7.0.5 carries faults that later JUCE versions fixed. Each fix is one patch in
# cmake/juce-patches/ (see the README there). Once JUCE's package is found, its module tree is
# copied into the build tree, the patches are applied to the copy, and every JUCE module target is
# pointed at the copy, so the Linux and the Windows builds compile the patched modules.
#
# The copy is made again only when the patches or the JUCE version change: its path and its files
# stay the same between configures, which keeps ccache's hits.

set (QUELD_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
file (GLOB QUELD_JUCE_PATCHES "${QUELD_JUCE_PATCH_DIR}/*.patch")
list (SORT QUELD_JUCE_PATCHES)
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUELD_JUCE_PATCHES} "${QUELD_JUCE_PATCH_DIR}")

get_target_property (_juce_original juce_core INTERFACE_JUCE_MODULE_PATH)
set (_juce_copy "${CMAKE_BINARY_DIR}/juce-modules")
set (_juce_stamp "${CMAKE_BINARY_DIR}/juce-modules.stamp")

if (NOT IS_DIRECTORY "${_juce_original}/juce_core")
    message (FATAL_ERROR "JUCE's modules are not at \"${_juce_original}\"")
endif ()

find_program (QUELD_PATCH_PROGRAM patch REQUIRED)

# What the copy was made from: the JUCE version, its module folder and every patch's text.
set (_juce_key "${JUCE_VERSION} ${_juce_original}")
foreach (_patch IN LISTS QUELD_JUCE_PATCHES)
    file (SHA256 "${_patch}" _hash)
    get_filename_component (_name "${_patch}" NAME)
    string (APPEND _juce_key " ${_name}=${_hash}")
endforeach ()

# The files the patches change, from their "+++ b/<file>" lines.
set (_juce_patched_files "")
foreach (_patch IN LISTS QUELD_JUCE_PATCHES)
    file (STRINGS "${_patch}" _lines REGEX "^\\+\\+\\+ b/")
    foreach (_line IN LISTS _lines)
        string (REGEX REPLACE "^\\+\\+\\+ b/([^\t\r]*).*$" "\\1" _file "${_line}")
        list (APPEND _juce_patched_files "${_file}")
    endforeach ()
endforeach ()

set (_juce_made "")
set (_juce_made_files "")
if (EXISTS "${_juce_stamp}" AND IS_DIRECTORY "${_juce_copy}")
    file (STRINGS "${_juce_stamp}" _juce_stamp_lines)
    list (POP_FRONT _juce_stamp_lines _juce_made)
    set (_juce_made_files ${_juce_stamp_lines})
endif ()

if (NOT _juce_made STREQUAL _juce_key)
    message (STATUS "Patching a copy of JUCE's modules in ${_juce_copy}")
    set (_juce_work "${_juce_copy}.new")
    file (REMOVE_RECURSE "${_juce_work}" "${_juce_stamp}")
    file (COPY "${_juce_original}/" DESTINATION "${_juce_work}")
    foreach (_patch IN LISTS QUELD_JUCE_PATCHES)
        get_filename_component (_name "${_patch}" NAME)
        # No fuzz and no reversed patches: a patch that does not apply exactly fails the configure.
        execute_process (
            COMMAND "${QUELD_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -d "${_juce_work}" -i "${_patch}"
            RESULT_VARIABLE _result
            OUTPUT_VARIABLE _output
            ERROR_VARIABLE _output)
        if (NOT _result EQUAL 0)
            file (REMOVE_RECURSE "${_juce_work}")
            message (FATAL_ERROR "The JUCE patch ${_name} does not apply to ${_juce_original}:\n${_output}")
        endif ()
        message (STATUS "  applied ${_name}")
    endforeach ()
    # The copy keeps the original files' times, so only what a patch changes now or changed
    # before may need rebuilding: a file that reads as in the previous copy keeps that copy's
    # time, any other is marked as new (restored originals included).
    foreach (_file IN LISTS _juce_patched_files _juce_made_files)
        if (NOT EXISTS "${_juce_work}/${_file}")
            continue ()
        endif ()
        set (_same OFF)
        if (EXISTS "${_juce_copy}/${_file}")
            file (SHA256 "${_juce_copy}/${_file}" _old)
            file (SHA256 "${_juce_work}/${_file}" _new)
            if (_old STREQUAL _new)
                set (_same ON)
            endif ()
        endif ()
        if (_same)
            get_filename_component (_folder "${_juce_work}/${_file}" DIRECTORY)
            file (COPY "${_juce_copy}/${_file}" DESTINATION "${_folder}")
        else ()
            file (TOUCH "${_juce_work}/${_file}")
        endif ()
    endforeach ()
    file (REMOVE_RECURSE "${_juce_copy}")
    file (RENAME "${_juce_work}" "${_juce_copy}")
    list (JOIN _juce_patched_files "\n" _juce_files_text)
    file (WRITE "${_juce_stamp}" "${_juce_key}\n${_juce_files_text}\n")
endif ()

# Every target JUCE's package made (the modules, the plug-in wrappers, the SDK header targets)
# names files by their path in the original tree: name the copy instead.
get_directory_property (_juce_targets BUILDSYSTEM_TARGETS)
foreach (_target IN LISTS _juce_targets)
    get_target_property (_type ${_target} TYPE)
    if (NOT _type STREQUAL "INTERFACE_LIBRARY")
        continue ()
    endif ()
    foreach (_property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_JUCE_MODULE_PATH
                       INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
        get_target_property (_value ${_target} ${_property})
        if (_value)
            string (REPLACE "${_juce_original}" "${_juce_copy}" _patched "${_value}")
            if (NOT _patched STREQUAL _value)
                set_target_properties (${_target} PROPERTIES ${_property} "${_patched}")
            endif ()
        endif ()
    endforeach ()
endforeach ()
set (JUCE_MODULES_DIR "${_juce_copy}" CACHE INTERNAL "The path to JUCE modules")

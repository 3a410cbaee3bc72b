# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The one place that tells Qt 5 and Qt 6 apart, for this tree and for the installed SDK.
# Given LumoPluginContract_QT_MAJOR (5 or 6) and a found Qt of that major version, it
# gives the version-less targets and commands that Qt 5.15 and Qt 6 both have to Qt 5.12
# to 5.14 as well, and says what differs between the majors.

if(LumoPluginContract_QT_MAJOR EQUAL 5)
    set(LumoPluginContract_QT_MIN_VERSION 5.12)
    # Qt 5 keeps the metadata block in .qtmetadata behind the function of this name.
    set(LumoPluginContract_METADATA_FUNCTION qt_plugin_query_metadata)
elseif(LumoPluginContract_QT_MAJOR EQUAL 6)
    # Qt 6.3 moved the metadata into an ELF note behind a function of a new name.
    set(LumoPluginContract_QT_MIN_VERSION 6.4)
    set(LumoPluginContract_METADATA_FUNCTION qt_plugin_query_metadata_v2)
else()
    message(FATAL_ERROR "Qt major version ${LumoPluginContract_QT_MAJOR}: this tree builds on Qt 5 or Qt 6")
endif()

# Version-less targets and commands for a Qt 5 older than 5.15; call it after finding the
# Qt components (and LinguistTools) that it is to name.
function(lumo_qt_versionless)
    if(NOT COMMAND qt_add_translation AND COMMAND qt5_add_translation)
        # Commands are global, so the one defined here serves every caller.
        function(qt_add_translation)
            qt5_add_translation(${ARGV})
            set(${ARGV0} "${${ARGV0}}" PARENT_SCOPE)
        endfunction()
    endif()
    foreach(component IN LISTS ARGN)
        if(TARGET Qt5::${component} AND NOT TARGET Qt::${component})
            add_library(Qt::${component} INTERFACE IMPORTED)
            set_property(TARGET Qt::${component} PROPERTY INTERFACE_LINK_LIBRARIES Qt5::${component})
        endif()
    endforeach()
    foreach(tool lrelease lupdate)
        if(TARGET Qt5::${tool} AND NOT TARGET Qt::${tool})
            get_target_property(location Qt5::${tool} IMPORTED_LOCATION)
            add_executable(Qt::${tool} IMPORTED)
            set_property(TARGET Qt::${tool} PROPERTY IMPORTED_LOCATION "${location}")
        endif()
    endforeach()
endfunction()

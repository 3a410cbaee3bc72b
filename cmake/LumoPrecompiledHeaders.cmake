# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# Precompiled headers for this tree's own targets; not installed, so plug-ins and hosts
# built on the SDK compile its headers as they are.
#
# Qt's headers are most of each compile of ours: GCC compiles them once for a target and
# for the targets that reuse it. GCC drops a precompiled header in silence whenever a macro
# it was made with is defined otherwise, or one that its headers test is defined only where
# it is used; that is an error here, so that a header that no longer fits stops the build
# instead of costing its time again. Other compilers build without them.
set(LUMO_PRECOMPILE_HEADERS OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(LUMO_PRECOMPILE_HEADERS ON)
    add_compile_options(-Werror=invalid-pch)
endif()

# The Qt Core and standard headers that the host library and the programs on it include
# in most of their sources.
set(LUMO_CORE_PRECOMPILED_HEADERS
    <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QJsonValue> <QLoggingCategory> <QObject> <QString>
    <QStringList> <QVector>
    <algorithm> <cerrno> <cstring> <functional> <memory> <string> <vector>)

# lumo_add_precompiled_headers(<name> HEADERS <header>... LIBRARIES <library>...): a target
# that only precompiles the headers, with no definitions but those of the libraries, so that
# every target built on the same libraries or more can take them (lumo_reuse_headers).
function(lumo_add_precompiled_headers name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES" ${ARGN})
    if(NOT LUMO_PRECOMPILE_HEADERS)
        return()
    endif()
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    file(GENERATE OUTPUT "${source}" CONTENT "// The source from which ${name} are precompiled.\n")
    add_library(${name} OBJECT "${source}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# lumo_reuse_headers(<headers> <target>...): the targets take the precompiled headers.
function(lumo_reuse_headers headers)
    if(NOT LUMO_PRECOMPILE_HEADERS)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} REUSE_FROM ${headers})
    endforeach()
endfunction()

lumo_add_precompiled_headers(lumo_core_headers HEADERS ${LUMO_CORE_PRECOMPILED_HEADERS} LIBRARIES Qt::Core)

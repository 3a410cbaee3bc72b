# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The installed CMake package of the plug-in contract: LumoPluginContract on Qt 5,
# LumoPluginContract6 on Qt 6. The Debian packages are made from debian/, by debhelper.
include(CMakePackageConfigHelpers)

set(LUMO_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/${LUMO_SDK_NAME}")

install(EXPORT LumoPluginContractTargets
    NAMESPACE Lumo::
    FILE ${LUMO_SDK_NAME}Targets.cmake
    DESTINATION "${LUMO_CMAKE_INSTALL_DIR}"
    COMPONENT sdk)
configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/LumoPluginContractConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/${LUMO_SDK_NAME}Config.cmake"
    INSTALL_DESTINATION "${LUMO_CMAKE_INSTALL_DIR}"
    PATH_VARS LUMO_PLUGIN_INSTALL_DIR LUMO_SKIN_INSTALL_DIR LUMO_LUMOGUI_LIBRARY_DIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/${LUMO_SDK_NAME}ConfigVersion.cmake"
    VERSION "${PROJECT_VERSION}"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/${LUMO_SDK_NAME}Config.cmake"
    "${PROJECT_BINARY_DIR}/${LUMO_SDK_NAME}ConfigVersion.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/LumoPluginContractMacros.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/LumoPluginContractQt.cmake"
    DESTINATION "${LUMO_CMAKE_INSTALL_DIR}"
    COMPONENT sdk)
include("${CMAKE_CURRENT_LIST_DIR}/LumoPluginContractOtherBuilds.cmake")

# The examples that the SDK's own tests build, a plug-in and a host, with the documentation;
# each copy builds on the SDK of this build's Qt major version unless told otherwise.
set(LUMO_EXAMPLES_DIR "${PROJECT_BINARY_DIR}/examples")
foreach(example sdk_example host_example)
    set(from "${PROJECT_SOURCE_DIR}/tests/sdk/${example}")
    install(DIRECTORY "${from}" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples" COMPONENT sdk
            PATTERN "bad_*" EXCLUDE PATTERN CMakeLists.txt EXCLUDE PATTERN meson_options.txt EXCLUDE)
    foreach(file CMakeLists.txt meson_options.txt)
        if(NOT EXISTS "${from}/${file}")
            continue()
        endif()
        file(READ "${from}/${file}" text)
        string(REPLACE "set(EXAMPLE_QT_MAJOR 5 " "set(EXAMPLE_QT_MAJOR ${LumoPluginContract_QT_MAJOR} " text "${text}")
        string(REPLACE "choices: ['5', '6'], value: '5'" "choices: ['5', '6'], value: '${LumoPluginContract_QT_MAJOR}'"
               text "${text}")
        if(NOT text MATCHES "EXAMPLE_QT_MAJOR ${LumoPluginContract_QT_MAJOR} |value: '${LumoPluginContract_QT_MAJOR}'")
            message(FATAL_ERROR "tests/sdk/${example}/${file} names no default Qt major version to set")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${from}/${file}")
        file(WRITE "${LUMO_EXAMPLES_DIR}/${example}/${file}" "${text}")
        install(FILES "${LUMO_EXAMPLES_DIR}/${example}/${file}" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples/${example}"
                COMPONENT sdk)
    endforeach()
endforeach()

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
    PATH_VARS LUMO_PLUGIN_INSTALL_DIR LUMO_SKIN_INSTALL_DIR LUMO_LUMOGUI_LIBRARY_DIR)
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

# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The installed CMake package of the plug-in contract. The Debian packages are made from
# debian/, by debhelper.
include(CMakePackageConfigHelpers)

set(LUMO_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/LumoPluginContract")

install(EXPORT LumoPluginContractTargets
    NAMESPACE Lumo::
    FILE LumoPluginContractTargets.cmake
    DESTINATION "${LUMO_CMAKE_INSTALL_DIR}"
    COMPONENT sdk)
configure_package_config_file(
    "${PROJECT_SOURCE_DIR}/cmake/LumoPluginContractConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/LumoPluginContractConfig.cmake"
    INSTALL_DESTINATION "${LUMO_CMAKE_INSTALL_DIR}"
    PATH_VARS LUMO_PLUGIN_INSTALL_DIR)
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/LumoPluginContractConfigVersion.cmake"
    VERSION "${PROJECT_VERSION}"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/LumoPluginContractConfig.cmake"
    "${PROJECT_BINARY_DIR}/LumoPluginContractConfigVersion.cmake"
    "${PROJECT_SOURCE_DIR}/cmake/LumoPluginContractMacros.cmake"
    DESTINATION "${LUMO_CMAKE_INSTALL_DIR}"
    COMPONENT sdk)

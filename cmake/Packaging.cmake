# Installed CMake package of the plug-in contract, and the Debian package of the whole.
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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "lumo-alarm-manager-ui")
set(CPACK_PACKAGE_VENDOR "Lumo suite")
set(CPACK_PACKAGE_CONTACT "AlarmManagerUI maintainers <alarm-manager-ui@lumo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Alarm manager client-UI plug-in, plug-in contract SDK and reference host")
set(CPACK_PACKAGE_DESCRIPTION
    "The alarm-manager plug-in module of the Lumo desktop client suite (a Qt 5 plug-in that\n\
contributes the Event Config home-page entry), the suite's plug-in contract for building\n\
client-UI plug-ins with CMake, and lumo-host, a reference host to load, inspect and show them.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5core5a (>= ${LUMO_QT_MIN_VERSION}), libqt5gui5 (>= ${LUMO_QT_MIN_VERSION}), libqt5widgets5 (>= ${LUMO_QT_MIN_VERSION}), libc6, libstdc++6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qtbase5-dev")
include(CPack)

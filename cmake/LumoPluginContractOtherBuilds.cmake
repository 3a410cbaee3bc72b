# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# The SDK for plug-ins built without CMake: the export map as a file, pkg-config files
# (for meson and others) and a qmake feature, CONFIG += lumo_client_ui_plugin. Each gives
# a plug-in what lumo_add_client_ui_plugin gives it: exports, hardening, --no-undefined.
# The qmake feature's paths follow the installed file, as the CMake package's do; the
# pkg-config files name the prefix they are installed under, as pkg-config users read them.

set(LUMO_SDK_PRIVATE_DIR "${CMAKE_INSTALL_LIBDIR}/${LUMO_SDK_NAME}")
set(LUMO_EXPORTS_MAP_NAME lumo_client_ui_plugin.map)
configure_file("${PROJECT_SOURCE_DIR}/cmake/sdk/lumo_client_ui_plugin.map.in"
    "${PROJECT_BINARY_DIR}/sdk/${LUMO_EXPORTS_MAP_NAME}" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/sdk/${LUMO_EXPORTS_MAP_NAME}"
    DESTINATION "${LUMO_SDK_PRIVATE_DIR}" COMPONENT sdk)

# The compiler and linker flags of lumo_add_client_ui_plugin, for the other build systems.
# pkg-config files carry no position-independence or visibility flags (Debian's policy):
# meson gives both to a module (gnu_symbol_visibility), and the export map alone keeps the
# exports to Qt's two entry points.
set(LUMO_PC_COMPILE_FLAGS "-fstack-protector-strong -ffunction-sections -fdata-sections")
set(LUMO_PLUGIN_COMPILE_FLAGS "-fPIC -fvisibility=hidden -fvisibility-inlines-hidden ${LUMO_PC_COMPILE_FLAGS}")
set(LUMO_PLUGIN_LINK_FLAGS
    "-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--gc-sections -Wl,--undefined=qt_version_tag -Wl,--no-undefined")
get_target_property(LUMO_LRELEASE Qt::lrelease IMPORTED_LOCATION)
if(NOT LUMO_LRELEASE)
    get_target_property(LUMO_LRELEASE Qt::lrelease IMPORTED_LOCATION_RELEASE)
endif()

# pkg-config: LumoPluginContract for the plug-in itself, LumoPluginNotification for one
# that notifies, LumoPluginTestKit for its tests, LumoPluginHost for hosts; with a 6 on Qt 6.
# The host library is static: its pkg-config files name libseccomp, which its sandbox uses.
# Their prefix is the one the install runs with (cmake --install --prefix), written when they
# are installed, so that pkg-config prints plain paths (/usr/include, not
# /usr/lib/<multiarch>/pkgconfig/../../../include).
set(LUMO_PC_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(LUMO_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
set(lumo_qt_pc "Qt${LumoPluginContract_QT_MAJOR}Core Qt${LumoPluginContract_QT_MAJOR}Gui")
function(_lumo_write_pc name description requires cflags libs variables)
    set(LUMO_PC_NAME "${name}${LUMO_MAJOR_SUFFIX}")
    set(LUMO_PC_DESCRIPTION "${description}")
    set(LUMO_PC_REQUIRES "${requires}")
    set(LUMO_PC_CFLAGS "${cflags}")
    set(LUMO_PC_LIBS "${libs}")
    set(LUMO_PC_VARIABLES "${variables}")
    set(template "${PROJECT_BINARY_DIR}/sdk/${LUMO_PC_NAME}.pc.in")
    set(installed "${PROJECT_BINARY_DIR}/sdk/installed/${LUMO_PC_NAME}.pc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/sdk/lumo_plugin.pc.in" "${template}" @ONLY)
    install(CODE "configure_file(\"${template}\" \"${installed}\" @ONLY)" COMPONENT sdk)
    install(FILES "${installed}" DESTINATION "${LUMO_PC_INSTALL_DIR}" COMPONENT sdk)
endfunction()

# Relative install folders for a plug-in's own prefix, as in the CMake package; the
# absolute ones are this SDK's.
string(CONCAT contract_variables
    "plugin_install_dir=${LUMO_PLUGIN_INSTALL_DIR}\n"
    "skin_install_dir=${LUMO_SKIN_INSTALL_DIR}\n"
    "plugindir=\${prefix}/${LUMO_PLUGIN_INSTALL_DIR}\n"
    "skindir=\${prefix}/${LUMO_SKIN_INSTALL_DIR}\n"
    "lumogui_stand_in_dir=\${prefix}/${LUMO_LUMOGUI_LIBRARY_DIR}\n"
    "exports_map=\${prefix}/${LUMO_SDK_PRIVATE_DIR}/${LUMO_EXPORTS_MAP_NAME}\n"
    "metadata_function=${LumoPluginContract_METADATA_FUNCTION}\n"
    "lrelease=${LUMO_LRELEASE}\n"
    "lumo_host=\${prefix}/${CMAKE_INSTALL_BINDIR}/${LUMO_HOST_NAME}\n")
_lumo_write_pc(LumoPluginContract
    "The Lumo suite's client-UI plug-in contract on Qt ${LumoPluginContract_QT_MAJOR}, with the flags of a plug-in"
    "${lumo_qt_pc}"
    "-I\${includedir} ${LUMO_PC_COMPILE_FLAGS}"
    "-Wl,--version-script=\${exports_map} ${LUMO_PLUGIN_LINK_FLAGS} \${libdir}/libLumoPluginContract${LUMO_MAJOR_SUFFIX}.a"
    "${contract_variables}")
_lumo_write_pc(LumoPluginNotification
    "The Lumo plug-in contract's notification helper, over the SDK's stand-in of the GUI library"
    "Qt${LumoPluginContract_QT_MAJOR}Core"
    "-I\${includedir} -I\${includedir}/LumoPluginContract/lumogui-stand-in"
    "\${libdir}/libLumoPluginNotification${LUMO_MAJOR_SUFFIX}.a -L\${prefix}/${LUMO_LUMOGUI_LIBRARY_DIR} -lLumoGui"
    "")
_lumo_write_pc(LumoPluginHost
    "The host side of the Lumo plug-in contract"
    "${lumo_qt_pc}"
    "-I\${includedir}"
    "\${libdir}/libLumoPluginHost${LUMO_MAJOR_SUFFIX}.a \${libdir}/libLumoPluginContract${LUMO_MAJOR_SUFFIX}.a -lseccomp"
    "skindir=\${prefix}/${LUMO_SKIN_INSTALL_DIR}\nplugindir=\${prefix}/${LUMO_PLUGIN_INSTALL_DIR}\n")
_lumo_write_pc(LumoPluginTestKit
    "The Lumo plug-in contract's test kit, for the tests of a plug-in"
    "${lumo_qt_pc}"
    "-I\${includedir}"
    "\${libdir}/libLumoPluginTestKit${LUMO_MAJOR_SUFFIX}.a \${libdir}/libLumoPluginHost${LUMO_MAJOR_SUFFIX}.a \${libdir}/libLumoPluginContract${LUMO_MAJOR_SUFFIX}.a -lseccomp"
    "")

# qmake: the feature lies where this major's qmake looks for features ($$[QT_HOST_DATA]/
# mkspecs/features, which Debian puts under the library folder); -DLUMO_QMAKE_FEATURES_DIR
# names another folder, relative to the prefix.
if(NOT LUMO_QMAKE_FEATURES_DIR)
    set(LUMO_QMAKE_FEATURES_DIR "${CMAKE_INSTALL_LIBDIR}/qt${LumoPluginContract_QT_MAJOR}/mkspecs/features")
endif()
file(RELATIVE_PATH LUMO_PRF_TO_PREFIX "/prefix/${LUMO_QMAKE_FEATURES_DIR}" "/prefix")
string(REGEX REPLACE "/$" "" LUMO_PRF_TO_PREFIX "${LUMO_PRF_TO_PREFIX}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/sdk/lumo_client_ui_plugin.prf.in"
    "${PROJECT_BINARY_DIR}/sdk/lumo_client_ui_plugin.prf" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/sdk/lumo_client_ui_plugin.prf" DESTINATION "${LUMO_QMAKE_FEATURES_DIR}" COMPONENT sdk)

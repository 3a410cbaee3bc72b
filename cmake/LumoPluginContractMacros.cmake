# SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
# SPDX-License-Identifier: BSD-3-Clause

# lumo_add_client_ui_plugin(NAME <target>
#                           SOURCES <file>...
#                           METADATA <file.json>
#                           [LIBRARIES <library>...]
#                           [OUTPUT_DIRECTORY <dir>]
#                           [TRANSLATIONS <name>_<locale>.ts ...]
#                           [SKIN_FILES <file>... [SKIN_BASE <dir>]]
#                           [INSTALL_DIR <dir>] [NO_INSTALL])
#
# Makes a client-UI plug-in of the suite, the whole job, as kcoreaddons_add_plugin does:
#  - a MODULE library that compiles in the plug-in contract and runs moc, with the
#    metadata file as a moc dependency; the metadata file is checked when CMake runs
#    (valid JSON, "Keys" a list of exactly one text, no look-alike such as "keys");
#  - its metadata says release in any configuration: only the moc output is built with
#    QT_NO_DEBUG, so Q_ASSERT still works in a Debug build of the plug-in's own code (the
#    class with Q_PLUGIN_METADATA must therefore be declared in a header);
#  - it exports nothing but Qt's two entry points, leaves out what it never calls, keeps
#    Qt's version tag, and is linked with --no-undefined, so that a forgotten library is
#    a link error naming the symbol; it is hardened (stack protector, RELRO, immediate
#    binding, no executable stack);
#  - TRANSLATIONS are built to .qm files named after the plug-in's key
#    (<key>_<locale>.qm) in translations/ beside the plug-in, and the target
#    <name>_lupdate refreshes them from the sources, as Qt's qt_add_lupdate does;
#    SKIN_FILES, named relative to SKIN_BASE (default: the current source folder), go into
#    the host's skin tree, and into the build tree's own
#    (${CMAKE_BINARY_DIR}/${LumoPluginContract_SKIN_INSTALL_DIR}, the target's property
#    LUMO_SKIN_ROOT), so that `lumo-host --skin-root` on the build tree finds them;
#  - everything is installed (unless NO_INSTALL) relative to CMAKE_INSTALL_PREFIX: the
#    plug-in into INSTALL_DIR (default LumoPluginContract_PLUGIN_INSTALL_DIR), with no
#    RUNPATH: installed, it runs on the suite's libraries that its host has loaded, and
#    never on the SDK's stand-in of the GUI library (LumoPluginContract_LUMOGUI_STAND_IN_DIR,
#    for running an installed plug-in that notifies in lumo-host).
# It stops on an argument it does not know.

# lumo_add_plugin_validation(<target> [LEVEL <1|2|3>] [QT_MAJORS <major>...] [NAME <test>])
#
# Registers the validator on a plug-in target as a CTest test, as ecm_add_test does for a
# test program: the test <target>_validation (or NAME) runs `lumo-host --validate` (lumo-host6
# on Qt 6) at LEVEL (default 1; 3 is the strictest) on the plug-in in its build tree, and
# writes the results as JUnit XML to <test>.xml in the current binary folder, for CI.
# QT_MAJORS names the Qt major versions the plug-in is validated on (default 5 6): on an
# SDK of another, no test is registered. The host is the SDK's own (in its prefix's bin/),
# else the first on PATH; LUMO_HOST_PROGRAM names another. It stops on an argument it does
# not know, on a target that is no plug-in, and when no host is found.

# Where plug-ins, their translations and the host's skin go under an install prefix.
if(NOT DEFINED LumoPluginContract_PLUGIN_INSTALL_DIR)
    if(CMAKE_LIBRARY_ARCHITECTURE)
        set(LumoPluginContract_PLUGIN_INSTALL_DIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/lumo/plugins")
    else()
        set(LumoPluginContract_PLUGIN_INSTALL_DIR "lib/lumo/plugins")
    endif()
endif()
if(NOT DEFINED LumoPluginContract_SKIN_INSTALL_DIR)
    set(LumoPluginContract_SKIN_INSTALL_DIR "share/lumo-host")
endif()

# Stops on what cmake_parse_arguments(... ARG ...) of the calling function did not take.
macro(_lumo_refuse_unknown_arguments function)
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${function}: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(ARG_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "${function}: no value for ${ARG_KEYWORDS_MISSING_VALUES}")
    endif()
endmacro()

# Checks the plug-in's metadata file as a host reads it, and gives back its one key.
function(_lumo_check_plugin_metadata file key_variable)
    file(READ "${file}" json)
    if(CMAKE_VERSION VERSION_LESS 3.19)
        string(REGEX MATCH "\"Keys\"[ \t\r\n]*:[ \t\r\n]*\\[[ \t\r\n]*\"([^\"]+)\"" found "${json}")
        if(NOT found)
            message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: no \"Keys\" list with one text")
        endif()
        set(${key_variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        return()
    endif()
    string(JSON type ERROR_VARIABLE error TYPE "${json}")
    if(error OR NOT type STREQUAL "OBJECT")
        message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: not a JSON object: ${error}")
    endif()
    string(JSON members LENGTH "${json}")
    set(has_keys FALSE)
    if(members GREATER 0)
        math(EXPR last "${members} - 1")
        foreach(index RANGE ${last})
            string(JSON member MEMBER "${json}" ${index})
            string(TOLOWER "${member}" lower)
            if(lower STREQUAL "keys" AND NOT member STREQUAL "Keys")
                message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: \"${member}\" is not \"Keys\": "
                                    "hosts read the key from \"Keys\" only")
            endif()
            if(member STREQUAL "Keys")
                set(has_keys TRUE)
            endif()
        endforeach()
    endif()
    if(NOT has_keys)
        message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: no \"Keys\" member")
    endif()
    string(JSON keys_type TYPE "${json}" Keys)
    if(NOT keys_type STREQUAL "ARRAY")
        message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: \"Keys\" is not a list")
    endif()
    string(JSON count LENGTH "${json}" Keys)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: \"Keys\" holds ${count} entries, not exactly one")
    endif()
    string(JSON key_type TYPE "${json}" Keys 0)
    string(JSON key GET "${json}" Keys 0)
    if(NOT key_type STREQUAL "STRING" OR key STREQUAL "")
        message(FATAL_ERROR "lumo_add_client_ui_plugin: ${file}: the entry of \"Keys\" is not a text")
    endif()
    set(${key_variable} "${key}" PARENT_SCOPE)
endfunction()

function(lumo_add_client_ui_plugin)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "NO_INSTALL" "NAME;METADATA;OUTPUT_DIRECTORY;INSTALL_DIR;SKIN_BASE"
                          "SOURCES;LIBRARIES;TRANSLATIONS;SKIN_FILES")
    _lumo_refuse_unknown_arguments(lumo_add_client_ui_plugin)
    foreach(required NAME SOURCES METADATA)
        if(NOT ARG_${required})
            message(FATAL_ERROR "lumo_add_client_ui_plugin: ${required} is required")
        endif()
    endforeach()

    get_filename_component(metadata "${ARG_METADATA}" ABSOLUTE)
    if(NOT EXISTS "${metadata}")
        message(FATAL_ERROR "lumo_add_client_ui_plugin: no metadata file ${metadata}")
    endif()
    # Checked again whenever it changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${metadata}")
    _lumo_check_plugin_metadata("${metadata}" key)

    # Only moc's output may be built with QT_NO_DEBUG, and that works for a header.
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(source_path "${source}" ABSOLUTE)
        if(source_path MATCHES "\\.(cpp|cxx|cc)$" AND EXISTS "${source_path}")
            file(STRINGS "${source_path}" declares REGEX "Q_PLUGIN_METADATA")
            if(declares)
                message(FATAL_ERROR "lumo_add_client_ui_plugin: ${source}: declare the class with "
                                    "Q_PLUGIN_METADATA in a header, so that its metadata says release")
            endif()
        endif()
    endforeach()

    add_library(${ARG_NAME} MODULE ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Lumo::PluginContract ${ARG_LIBRARIES})
    set_target_properties(${ARG_NAME} PROPERTIES
        AUTOMOC ON
        AUTOGEN_TARGET_DEPENDS "${metadata}"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON
    )
    # QT_NO_DEBUG makes moc record a release build; it goes on moc's output alone.
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    set(moc_outputs "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_autogen/mocs_compilation.cpp")
    if(multi_config)
        set(moc_outputs "")
        foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
            list(APPEND moc_outputs "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_autogen/mocs_compilation_${config}.cpp")
        endforeach()
    endif()
    set_source_files_properties(${moc_outputs} PROPERTIES COMPILE_DEFINITIONS QT_NO_DEBUG)

    # Hidden visibility leaves out the code's own symbols; the version script also keeps
    # back the weak template instantiations of the standard library, which default to
    # being exported, so that hosts see the two entry points and nothing else.
    set(exports "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_exports.map")
    file(WRITE "${exports}"
        "{\n  global: ${LumoPluginContract_METADATA_FUNCTION}; qt_plugin_instance;\n  local: *;\n};\n")
    target_link_options(${ARG_NAME} PRIVATE "LINKER:--version-script=${exports}")
    set_property(TARGET ${ARG_NAME} APPEND PROPERTY LINK_DEPENDS "${exports}")
    # A host loads every plug-in at start-up: leave out what the plug-in never calls, so
    # that the loader neither resolves its imports nor relocates its tables. Qt tags each
    # plug-in with the Qt version it needs through a reference that nothing else uses,
    # which section collection would drop: keep it, so that an older Qt refuses the plug-in.
    target_compile_options(${ARG_NAME} PRIVATE -ffunction-sections -fdata-sections -fstack-protector-strong)
    # A fault of the plug-in's is its host's crash: hardened as hosts expect (RELRO,
    # immediate binding, a stack that cannot run code).
    target_link_options(${ARG_NAME} PRIVATE "LINKER:-z,relro" "LINKER:-z,now" "LINKER:-z,noexecstack")
    target_link_options(${ARG_NAME} PRIVATE "LINKER:--gc-sections" "LINKER:--undefined=qt_version_tag")
    # Every symbol must come from a library the plug-in names. (A sanitizer build, whose
    # run-time comes with the host, may set LUMO_PLUGIN_ALLOW_UNDEFINED.)
    if(NOT LUMO_PLUGIN_ALLOW_UNDEFINED)
        target_link_options(${ARG_NAME} PRIVATE "LINKER:--no-undefined")
    endif()

    set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
    if(ARG_OUTPUT_DIRECTORY)
        set(output_dir "${ARG_OUTPUT_DIRECTORY}")
        set_target_properties(${ARG_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
    endif()
    set(install_dir "${LumoPluginContract_PLUGIN_INSTALL_DIR}")
    if(ARG_INSTALL_DIR)
        set(install_dir "${ARG_INSTALL_DIR}")
    endif()
    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${ARG_NAME} LIBRARY DESTINATION "${install_dir}" COMPONENT runtime)
    endif()

    # Translations: <anything>_<locale>.ts becomes <key>_<locale>.qm, where hosts look.
    if(ARG_TRANSLATIONS)
        find_package(Qt${LumoPluginContract_QT_MAJOR} ${LumoPluginContract_QT_MIN_VERSION} REQUIRED
                     COMPONENTS LinguistTools)
        lumo_qt_versionless()
        set(qm_files "")
        foreach(ts IN LISTS ARG_TRANSLATIONS)
            get_filename_component(ts_path "${ts}" ABSOLUTE)
            get_filename_component(ts_name "${ts}" NAME)
            if(NOT ts_name MATCHES "_([a-z][a-z][a-z]?(_[A-Z][A-Z])?)\\.ts$")
                message(FATAL_ERROR "lumo_add_client_ui_plugin: ${ts}: name it <name>_<locale>.ts")
            endif()
            set(qm "${output_dir}/translations/${key}_${CMAKE_MATCH_1}.qm")
            add_custom_command(OUTPUT "${qm}"
                COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}/translations"
                COMMAND Qt::lrelease -silent "${ts_path}" -qm "${qm}"
                DEPENDS "${ts_path}"
                COMMENT "Translating ${ARG_NAME} for ${CMAKE_MATCH_1}"
                VERBATIM)
            list(APPEND qm_files "${qm}")
        endforeach()
        add_custom_target(${ARG_NAME}_translations ALL DEPENDS ${qm_files})
        add_dependencies(${ARG_NAME} ${ARG_NAME}_translations)
        set_property(TARGET ${ARG_NAME} PROPERTY LUMO_QM_FILES ${qm_files})
        # Refreshes the .ts files from the plug-in's sources, by hand: make <name>_lupdate.
        set(lupdate_sources "")
        foreach(source IN LISTS ARG_SOURCES)
            get_filename_component(source_path "${source}" ABSOLUTE)
            list(APPEND lupdate_sources "${source_path}")
        endforeach()
        set(ts_paths "")
        foreach(ts IN LISTS ARG_TRANSLATIONS)
            get_filename_component(ts_path "${ts}" ABSOLUTE)
            list(APPEND ts_paths "${ts_path}")
        endforeach()
        add_custom_target(${ARG_NAME}_lupdate
            COMMAND Qt::lupdate -silent -no-obsolete -locations none ${lupdate_sources} -ts ${ts_paths}
            WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
            COMMENT "Refreshing the translation sources of ${ARG_NAME} from its code"
            VERBATIM)
        if(NOT ARG_NO_INSTALL)
            install(FILES ${qm_files} DESTINATION "${install_dir}/translations" COMPONENT runtime)
        endif()
    endif()

    # Skin files keep their path under SKIN_BASE, inside the host's skin tree.
    if(ARG_SKIN_FILES)
        set(skin_base "${CMAKE_CURRENT_SOURCE_DIR}")
        if(ARG_SKIN_BASE)
            get_filename_component(skin_base "${ARG_SKIN_BASE}" ABSOLUTE)
        endif()
        set(skin_root "${CMAKE_BINARY_DIR}/${LumoPluginContract_SKIN_INSTALL_DIR}")
        set(skin_copies "")
        foreach(skin IN LISTS ARG_SKIN_FILES)
            get_filename_component(skin_path "${skin}" ABSOLUTE BASE_DIR "${skin_base}")
            file(RELATIVE_PATH relative "${skin_base}" "${skin_path}")
            if(relative MATCHES "^\\.\\./")
                message(FATAL_ERROR "lumo_add_client_ui_plugin: ${skin} is outside SKIN_BASE ${skin_base}")
            endif()
            get_filename_component(relative_dir "${relative}" DIRECTORY)
            add_custom_command(OUTPUT "${skin_root}/${relative}"
                COMMAND "${CMAKE_COMMAND}" -E copy "${skin_path}" "${skin_root}/${relative}"
                DEPENDS "${skin_path}"
                VERBATIM)
            list(APPEND skin_copies "${skin_root}/${relative}")
            if(NOT ARG_NO_INSTALL)
                install(FILES "${skin_path}" DESTINATION "${LumoPluginContract_SKIN_INSTALL_DIR}/${relative_dir}"
                        COMPONENT runtime)
            endif()
        endforeach()
        add_custom_target(${ARG_NAME}_skin ALL DEPENDS ${skin_copies})
        add_dependencies(${ARG_NAME} ${ARG_NAME}_skin)
        set_property(TARGET ${ARG_NAME} PROPERTY LUMO_SKIN_ROOT "${skin_root}")
    endif()
endfunction()

function(lumo_add_plugin_validation target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LEVEL;NAME" "QT_MAJORS")
    _lumo_refuse_unknown_arguments(lumo_add_plugin_validation)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "lumo_add_plugin_validation: no target ${target}")
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "MODULE_LIBRARY")
        message(FATAL_ERROR "lumo_add_plugin_validation: ${target} is a ${type}, not a plug-in "
                            "(a MODULE library, as lumo_add_client_ui_plugin makes)")
    endif()
    set(level 1)
    if(DEFINED ARG_LEVEL)
        set(level "${ARG_LEVEL}")
    endif()
    if(NOT level MATCHES "^[123]$")
        message(FATAL_ERROR "lumo_add_plugin_validation: LEVEL is 1, 2 or 3, not '${level}'")
    endif()
    set(majors 5 6)
    if(ARG_QT_MAJORS)
        set(majors ${ARG_QT_MAJORS})
    endif()
    foreach(major IN LISTS majors)
        if(NOT major MATCHES "^[56]$")
            message(FATAL_ERROR "lumo_add_plugin_validation: QT_MAJORS holds 5 or 6, not '${major}'")
        endif()
    endforeach()
    if(NOT LumoPluginContract_QT_MAJOR IN_LIST majors)
        return()
    endif()

    # This tree's own host, or the installed one of the SDK's major version.
    if(TARGET lumo-host)
        set(host "$<TARGET_FILE:lumo-host>")
    else()
        set(host_name lumo-host)
        if(NOT LumoPluginContract_QT_MAJOR EQUAL 5)
            set(host_name "lumo-host${LumoPluginContract_QT_MAJOR}")
        endif()
        find_program(LUMO_HOST_PROGRAM NAMES ${host_name} HINTS ${LumoPluginContract_HOST_DIR}
                     DOC "The host whose validator lumo_add_plugin_validation runs")
        if(NOT LUMO_HOST_PROGRAM)
            message(FATAL_ERROR "lumo_add_plugin_validation: ${host_name} is not installed (the package ${host_name}); "
                                "LUMO_HOST_PROGRAM names it elsewhere")
        endif()
        set(host "${LUMO_HOST_PROGRAM}")
    endif()
    set(name "${target}_validation")
    if(ARG_NAME)
        set(name "${ARG_NAME}")
    endif()
    add_test(NAME "${name}"
        COMMAND "${host}" --validate --level ${level} --junit "${CMAKE_CURRENT_BINARY_DIR}/${name}.xml"
                "$<TARGET_FILE:${target}>")
endfunction()

# lumo_add_client_ui_plugin(NAME <target> SOURCES <file>... METADATA <file.json>
#                           [LIBRARIES <library>...] [OUTPUT_DIRECTORY <dir>])
#
# Makes a client-UI plug-in of the suite: a MODULE library that compiles in the plug-in
# contract, runs moc (with the metadata file as a dependency, so editing it re-runs
# moc), exports nothing but Qt's two plug-in entry points, and records a release build
# in its metadata whatever the configuration, as hosts expect.
function(lumo_add_client_ui_plugin)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME;METADATA;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "lumo_add_client_ui_plugin: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(ARG_KEYWORDS_MISSING_VALUES)
        message(FATAL_ERROR "lumo_add_client_ui_plugin: no value for ${ARG_KEYWORDS_MISSING_VALUES}")
    endif()
    foreach(required NAME SOURCES METADATA)
        if(NOT ARG_${required})
            message(FATAL_ERROR "lumo_add_client_ui_plugin: ${required} is required")
        endif()
    endforeach()

    get_filename_component(metadata "${ARG_METADATA}" ABSOLUTE)
    if(NOT EXISTS "${metadata}")
        message(FATAL_ERROR "lumo_add_client_ui_plugin: no metadata file ${metadata}")
    endif()

    add_library(${ARG_NAME} MODULE ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE Lumo::PluginContract ${ARG_LIBRARIES})
    # QT_NO_DEBUG makes moc record a release build, so a debug build of the plug-in still
    # shows hosts the metadata of a release one.
    target_compile_definitions(${ARG_NAME} PRIVATE QT_NO_DEBUG)
    set_target_properties(${ARG_NAME} PROPERTIES
        AUTOMOC ON
        AUTOGEN_TARGET_DEPENDS "${metadata}"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON
    )
    # Hidden visibility leaves out the code's own symbols; the version script also keeps
    # back the weak template instantiations of the standard library, which default to
    # being exported, so that hosts see the two entry points and nothing else.
    set(exports "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_exports.map")
    file(WRITE "${exports}" "{\n  global: qt_plugin_query_metadata; qt_plugin_instance;\n  local: *;\n};\n")
    target_link_options(${ARG_NAME} PRIVATE "LINKER:--version-script=${exports}")
    # A host loads every plug-in at start-up: leave out what the plug-in never calls, so
    # that the loader neither resolves its imports nor relocates its tables.
    target_compile_options(${ARG_NAME} PRIVATE -ffunction-sections -fdata-sections)
    # Qt tags each plug-in with the Qt version it needs through a reference that nothing
    # else uses, which section collection would drop: keep it, so that an older Qt still
    # refuses to load the plug-in.
    target_link_options(${ARG_NAME} PRIVATE "LINKER:--gc-sections" "LINKER:--undefined=qt_version_tag")
    set_property(TARGET ${ARG_NAME} APPEND PROPERTY LINK_DEPENDS "${exports}")
    if(ARG_OUTPUT_DIRECTORY)
        set_target_properties(${ARG_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
    endif()
endfunction()

# Install rules: `cmake --install build [--prefix P]` (DESTDIR honoured) puts the plug-in bundles
# where Linux hosts look for them and the Standalone app where desktops find it. The Debian
# package (Tarvo2Package.cmake) stages exactly these files.

include(GNUInstallDirs)

set(TARVO2_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "VST3 bundle folder, relative to the prefix")
set(TARVO2_LV2_INSTALL_DIR "lib/lv2" CACHE STRING "LV2 bundle folder, relative to the prefix")

# A missing prefix is created, as every build system users know does (`--prefix ~/opt/tarvo2`);
# a prefix that cannot be created or written fails with one clear line instead of deep inside a
# copy. A DESTDIR staging folder (packaging) is created as usual.
install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "" AND NOT CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
        if(NOT IS_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
            execute_process(COMMAND mkdir -p "${CMAKE_INSTALL_PREFIX}" RESULT_VARIABLE not_created OUTPUT_QUIET ERROR_QUIET)
            if(not_created)
                message(FATAL_ERROR "tarvo2: install prefix ${CMAKE_INSTALL_PREFIX} cannot be created")
            endif()
        endif()
        execute_process(COMMAND test -w "${CMAKE_INSTALL_PREFIX}" RESULT_VARIABLE not_writable)
        if(not_writable)
            message(FATAL_ERROR "tarvo2: install prefix ${CMAKE_INSTALL_PREFIX} is not writable")
        endif()
    endif()
]])

# The bundles are folders that JUCE assembles after linking; copy them whole.
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarvo2_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION "${TARVO2_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarvo2_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION "${TARVO2_LV2_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)

# The factory presets for VST3 hosts' own preset lists, where Steinberg's layout puts a vendor's
# presets on Linux (tools/factorypresets/ writes them).
set(TARVO2_VST3_PRESETS_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/vst3/presets/Norvale/Tarvo2")
install(DIRECTORY "${TARVO2_FACTORY_PRESETS_DIR}/vst3/"
    DESTINATION "${TARVO2_VST3_PRESETS_INSTALL_DIR}" FILES_MATCHING PATTERN "*.vstpreset")

# Commands are lower case on Linux; the desktop entry starts the Standalone as `tarvo2`.
install(PROGRAMS "$<TARGET_FILE:Tarvo2_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME tarvo2)
install(TARGETS tarvo2-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# `cmake --install --strip` and the package (CPACK_STRIP_FILES) strip what install(TARGETS)
# installs; the bundles and the Standalone above are copied as files, so strip them here alike.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE binaries \"\${root}/${TARVO2_VST3_INSTALL_DIR}/Tarvo2.vst3/*.so\"
                                   \"\${root}/${TARVO2_LV2_INSTALL_DIR}/Tarvo2.lv2/*.so\")
        foreach(binary IN LISTS binaries ITEMS \"\${root}/${CMAKE_INSTALL_BINDIR}/tarvo2\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${binary}\" RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"tarvo2: stripping \${binary} failed\")
            endif()
        endforeach()
    endif()
")

install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/tarvo2.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/resources/desktop/tarvo2.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

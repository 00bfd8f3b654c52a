# cmake --install: the programs, the plug-in, the resource file, the error rules, the help pages
# and the news file, the read-me and the copyright statement, a desktop entry and icons for each program with a window.

install(TARGETS kestrum kvconsole kvreg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS eximp LIBRARY DESTINATION ${KV_INSTALL_PLUGINDIR})
install(FILES ${KV_BIN_DIR}/kvres.rcc ${KV_BIN_DIR}/VeskErr.ini ${KV_BIN_DIR}/Rchanges.txt
    DESTINATION ${KV_INSTALL_DATADIR})
install(DIRECTORY ${KV_BIN_DIR}/help DESTINATION ${KV_INSTALL_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrum)
# Debian's policy wants the package's copyright statement beside its documentation.
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrum)

# Desktop entries and icons: the icon theme's scalable SVG and PNG sizes rendered from it.
set(KV_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(kvrendericon ${CMAKE_SOURCE_DIR}/resources/desktop/RenderIcon.cpp)
target_link_libraries(kvrendericon PRIVATE Qt6::Gui Qt6::Svg)
set_target_properties(kvrendericon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# kv_desktop_program(NAME ICON_SVG): desktop entry NAME.desktop from resources/desktop and the
# icon NAME in every size.
function(kv_desktop_program name svg)
    set(out ${CMAKE_BINARY_DIR}/icons/${name})
    set(pngs)
    foreach(size IN LISTS KV_ICON_SIZES)
        list(APPEND pngs ${out}/${size}x${size}/apps/${name}.png)
    endforeach()
    add_custom_command(OUTPUT ${pngs}
        COMMAND kvrendericon ${svg} ${out} ${name} ${KV_ICON_SIZES}
        DEPENDS kvrendericon ${svg}
        COMMENT "Rendering the icon of ${name}")
    add_custom_target(${name}_icons ALL DEPENDS ${pngs})
    foreach(size IN LISTS KV_ICON_SIZES)
        install(FILES ${out}/${size}x${size}/apps/${name}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${name}.svg)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endfunction()

kv_desktop_program(kestrum ${CMAKE_SOURCE_DIR}/resources/icon/MAINICON.svg)

# The dictionaries program, when the tree has it.
if(TARGET kvdict)
    install(TARGETS kvdict RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    kv_desktop_program(kvdict ${CMAKE_SOURCE_DIR}/resources/desktop/kvdict.svg)
endif()

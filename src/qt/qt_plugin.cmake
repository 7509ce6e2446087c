# Builds the plug-in for Qt `version` in the calling folder, where it finds
# that Qt (Qt 5 and Qt 6 cannot share a folder's scope), or says why not:
# the target qt${version}_tileset_plugin, when it exists, built into
# ${PROJECT_BINARY_DIR}/qt${version}/plugins/imageformats/ and installed into
# that Qt's plug-in folder under the install prefix.
macro(brackenfold_qt_folder version debian_package)
  find_package(Qt${version} COMPONENTS Gui QUIET)
  if(Qt${version}Gui_FOUND)
    message(STATUS "Qt ${version} image plug-in: building against Qt ${Qt${version}Gui_VERSION}")
    set_property(GLOBAL PROPERTY BRACKENFOLD_QT${version}_VERSION ${Qt${version}Gui_VERSION})
    brackenfold_qt_plugin(${version})
  else()
    message(STATUS "Qt ${version} image plug-in: skipped, Qt ${version} was not found "
                   "(apt-get install ${debian_package})")
  endif()
endmacro()

# Where Qt `version` keeps its plug-ins, relative to its own prefix.
function(brackenfold_qt_plugins_folder version out)
  if(version EQUAL 5)
    # Qt 5 says it through qmake.
    get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
    execute_process(COMMAND ${qmake} -query QT_INSTALL_PLUGINS
                    OUTPUT_VARIABLE plugins OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${qmake} -query QT_INSTALL_PREFIX
                    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(RELATIVE_PATH plugins ${prefix} ${plugins})
  else()
    # Qt 6's CMake package names it.
    set(plugins ${QT${version}_INSTALL_PLUGINS})
  endif()
  set(${out} ${plugins} PARENT_SCOPE)
endfunction()

function(brackenfold_qt_plugin version)
  set(target qt${version}_tileset_plugin)
  set(source ${PROJECT_SOURCE_DIR}/src/qt)
  # The handler, compiled once for the plug-in and for the fuzz target.
  add_library(qt${version}_tileset_handler STATIC ${source}/tileset_handler.cpp
              ${source}/device_source.cpp)
  target_link_libraries(qt${version}_tileset_handler PUBLIC Qt${version}::Gui brackenfold_core)
  target_include_directories(qt${version}_tileset_handler PUBLIC ${source})
  set_target_properties(qt${version}_tileset_handler PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${target} MODULE ${source}/tileset_plugin.cpp ${source}/tileset_plugin.h)
  target_link_libraries(${target} PRIVATE qt${version}_tileset_handler)
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON
    OUTPUT_NAME qbrackenfold_tst
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qt${version}/plugins/imageformats)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${source}/exports.map")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${source}/exports.map)

  brackenfold_qt_plugins_folder(${version} plugins_under_prefix)
  set(BRACKENFOLD_QT${version}_PLUGINDIR "${plugins_under_prefix}/imageformats" CACHE STRING
    "Where the Qt ${version} plug-in is installed: under the install prefix, unless absolute")
  install(TARGETS ${target} LIBRARY DESTINATION ${BRACKENFOLD_QT${version}_PLUGINDIR}
          COMPONENT qt${version})
  # KDE's programs that open tilesets through this plug-in, where they use
  # this Qt (cmake/desktop_entries.cmake): Gwenview, the one program KDE
  # offers; KolourPaint, an editor, after every viewer, and not on KDE. KDE's programs use Qt 6
  # from KDE Frameworks 6 on, which needs Qt 6.5 or later (Debian 13), and
  # Qt 5 before (Debian 12); the Qt 6 folder is read first to say which.
  get_property(qt6_version GLOBAL PROPERTY BRACKENFOLD_QT6_VERSION)
  set(kde_qt 5)
  if(qt6_version VERSION_GREATER_EQUAL 6.5)
    set(kde_qt 6)
  endif()
  set(BRACKENFOLD_KDE_QT ${kde_qt} CACHE STRING
    "The Qt (5 or 6) whose plug-in package offers KDE's programs for tilesets")
  if(version EQUAL BRACKENFOLD_KDE_QT)
    brackenfold_desktop_entry(RANK 30 PROGRAM gwenview NAME "Gwenview" ICON gwenview
                              CATEGORIES Qt KDE Graphics Viewer COMPONENT qt${version})
    brackenfold_desktop_entry(RANK 80 PROGRAM kolourpaint NAME "KolourPaint" ICON kolourpaint
                              CATEGORIES Qt KDE Graphics 2DGraphics RasterGraphics
                              NOT_ON_KDE COMPONENT qt${version})
  endif()
endfunction()

# Debian packages made with CPack from the install rules, one package a
# component, so that each file has one owner and a user takes only what they
# need. Configure with -DCMAKE_INSTALL_PREFIX=/usr; scripts/package.sh does.
set(CPACK_PACKAGE_NAME brackenfold-tileset)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Brackenfold Tileset plug-in authors")
set(CPACK_PACKAGE_CONTACT "Brackenfold Tileset developers <tileset-dev@brackenfold.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brackenfold.org/tileset")
# Real dependencies, from the libraries each package's files link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Dependencies between the packages, from the components' DEPENDS.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(package_version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(components plugin tools)
if(TARGET pixbufloader-tst)
  list(APPEND components pixbuf)
endif()
if(TARGET imlib2-tst)
  list(APPEND components imlib2)
endif()
if(TARGET glycin-tileset-loader)
  list(APPEND components glycin)
endif()
if(TARGET file-brackenfold-tileset)
  list(APPEND components gimp)
endif()
foreach(version 5 6)
  if(TARGET qt${version}_tileset_plugin)
    list(APPEND components qt${version})
  endif()
endforeach()
if(TARGET brackenfold_tileset)
  list(APPEND components library library_dev)
endif()
if(TARGET python_tileset)
  list(APPEND components python)
endif()
set(CPACK_COMPONENTS_ALL ${components})

# Each package: its name, its description (a synopsis line, then the longer
# text; CPack indents it as Debian wants), what it needs beyond its
# libraries.
set(about_format "Brackenfold tilesets (.tst) are the tile sheets of a tile-based game-making
toolkit: square tiles of 32 or 16 pixels, laid out as one picture with a key
colour made transparent.")
set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME brackenfold-tileset-plugin)
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "picture-format plug-in for Brackenfold tilesets
${about_format}

This package holds the picture-format plug-in library that host picture
applications load to open tilesets, and its C header for hosts.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME brackenfold-tileset-tools)
set(CPACK_COMPONENT_TOOLS_DEPENDS plugin)
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "shared-mime-info")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "converters, thumbnailer and MIME type for Brackenfold tilesets
${about_format}

This package holds tst2png, which converts tilesets to PNG, png2tst, which
makes tilesets of PNGs, tst-thumbnailer,
which file managers run to draw thumbnails of tilesets, the MIME type
image/x-brackenfold-tileset, by which desktops know a tileset by its name and
its contents, and the Tiled extension in
/usr/share/brackenfold-tileset/tiled/, with which the Tiled map editor
(1.8 and later, any build) opens and exports tilesets.")
set(CPACK_DEBIAN_PIXBUF_PACKAGE_NAME brackenfold-tileset-gdk-pixbuf)
set(CPACK_COMPONENT_PIXBUF_DEPENDS tools)
set(CPACK_DEBIAN_PIXBUF_DESCRIPTION "Brackenfold tileset loader for gdk-pixbuf
${about_format}

This package holds the gdk-pixbuf loader, with which GTK and GNOME programs
(image viewers such as eog, file managers) open tilesets, and the desktop
entries with which a double-click opens them in Eye of GNOME, Ristretto or
gThumb, where they are installed.")
set(CPACK_DEBIAN_IMLIB2_PACKAGE_NAME brackenfold-tileset-imlib2)
set(CPACK_DEBIAN_IMLIB2_PACKAGE_RECOMMENDS brackenfold-tileset-tools)
set(CPACK_DEBIAN_IMLIB2_DESCRIPTION "Brackenfold tileset loader for imlib2
${about_format}

This package holds the imlib2 loader, with which feh, sxiv, nsxiv and other
imlib2 programs open tilesets.")
set(CPACK_DEBIAN_GLYCIN_PACKAGE_NAME brackenfold-tileset-glycin)
# glycin picks its loader by the MIME type, which the tools package installs.
set(CPACK_COMPONENT_GLYCIN_DEPENDS tools)
set(CPACK_DEBIAN_GLYCIN_PACKAGE_ENHANCES "glycin-loaders")
set(CPACK_DEBIAN_GLYCIN_DESCRIPTION "Brackenfold tileset loader for glycin
${about_format}

This package holds the glycin loader, with which GNOME's image viewer and
the other programs that load pictures through glycin open tilesets, and the
desktop entry with which a double-click opens them in Loupe.")
set(CPACK_DEBIAN_GIMP_PACKAGE_NAME brackenfold-tileset-gimp)
# Its desktop entry runs GIMP through the tools' open-tileset, for the MIME
# type the tools install.
set(CPACK_COMPONENT_GIMP_DEPENDS tools)
set(CPACK_DEBIAN_GIMP_PACKAGE_ENHANCES "gimp")
set(CPACK_DEBIAN_GIMP_DESCRIPTION "Brackenfold tileset file plug-in for GIMP
${about_format}

This package holds the GIMP 3 file plug-in, with which GIMP opens tilesets
and exports pictures as tilesets, and the desktop entry that offers GIMP
under \"Open With\".")
foreach(version 5 6)
  set(CPACK_DEBIAN_QT${version}_PACKAGE_NAME brackenfold-tileset-qt${version})
  set(CPACK_DEBIAN_QT${version}_PACKAGE_RECOMMENDS brackenfold-tileset-tools)
  set(CPACK_DEBIAN_QT${version}_DESCRIPTION "Brackenfold tileset image plug-in for Qt ${version}
${about_format}

This package holds the image-format plug-in with which Qt ${version} programs,
KDE's among them, open tilesets through QImageReader.")
endforeach()
# The package of the Qt that KDE's programs use carries their desktop
# entries, which run them through the tools' open-tileset, for the MIME type
# the tools install (cmake/desktop_entries.cmake).
if(DEFINED BRACKENFOLD_KDE_QT)
  unset(CPACK_DEBIAN_QT${BRACKENFOLD_KDE_QT}_PACKAGE_RECOMMENDS)
  set(CPACK_COMPONENT_QT${BRACKENFOLD_KDE_QT}_DEPENDS tools)
endif()

# The C library: the runtime package, named for its SONAME, with the symbols
# and shlibs files that packages built against it take their dependency
# from, and libc's ldconfig trigger in place of maintainer scripts; and the
# development package. CPack would write scripts that run ldconfig for a
# library it looks into, so the runtime package's dependencies come from
# dpkg-shlibdeps in cmake/library_depends.cmake instead.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libbrackenfold-tileset1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/library/symbols
    ${PROJECT_SOURCE_DIR}/packaging/library/shlibs ${PROJECT_SOURCE_DIR}/packaging/library/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "C library for Brackenfold tilesets
${about_format}

This package holds libbrackenfold-tileset, with which programs in C, C++ and
any language that calls C decode tilesets into RGBA or BGRA pictures, whole
or line by line, and encode pictures as tilesets.")
set(CPACK_DEBIAN_LIBRARY_DEV_PACKAGE_NAME libbrackenfold-tileset-dev)
set(CPACK_DEBIAN_LIBRARY_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_LIBRARY_DEV_DEPENDS library)
set(CPACK_DEBIAN_LIBRARY_DEV_DESCRIPTION "C library for Brackenfold tilesets (development files)
${about_format}

This package holds what building a program with libbrackenfold-tileset
takes: the header <brackenfold/tileset.h>, the pkg-config file
brackenfold-tileset.pc and the CMake package BrackenfoldTileset.")
if(TARGET brackenfold_tileset)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library_depends.cmake.in
                 ${PROJECT_BINARY_DIR}/library_depends.cmake.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/library_depends.cmake
       INPUT ${PROJECT_BINARY_DIR}/library_depends.cmake.in)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/library_depends.cmake)
endif()
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-brackenfold-tileset)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The module is built on Python's limited API of 3.9: any Python 3 from 3.9.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.9)")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-pil)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-numpy)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Brackenfold tileset module and Pillow plug-in for Python 3
${about_format}

This package holds the Python 3 module brackenfold_tileset, which decodes
tilesets to RGBA pictures and encodes pictures as tilesets, and its Pillow
plug-in, with which Image.open opens tilesets and Image.save writes them.")
if(TARGET python_tileset)
  # Byte-compiled on installation and cleaned up on removal, as Debian's
  # Python packages are.
  set(PYTHON_PACKAGE_NAME ${CPACK_DEBIAN_PYTHON_PACKAGE_NAME})
  cmake_path(ABSOLUTE_PATH BRACKENFOLD_PYTHON_INSTALL_DIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
             OUTPUT_VARIABLE PYTHON_PACKAGE_DIR)
  string(APPEND PYTHON_PACKAGE_DIR /brackenfold_tileset)
  foreach(script postinst prerm)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/python/${script}.in
                   ${PROJECT_BINARY_DIR}/python-package/${script} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
      ${PROJECT_BINARY_DIR}/python-package/postinst ${PROJECT_BINARY_DIR}/python-package/prerm)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

# Every package carries the licence as its copyright file, and a changelog.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian
               @ONLY)
execute_process(COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/changelog.Debian
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
foreach(component IN LISTS components)
  string(TOUPPER ${component} upper)
  set(docs ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docs} RENAME copyright
          COMPONENT ${component})
  install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${docs}
          COMPONENT ${component})
endforeach()

# The Tiled extension: one script, which a user copies into Tiled's
# extensions folder (docs/tiled.md).
install(FILES ${PROJECT_SOURCE_DIR}/src/tiled/brackenfold-tileset.js
        DESTINATION ${CMAKE_INSTALL_DATADIR}/brackenfold-tileset/tiled COMPONENT tools)

# The programs' manual pages, compressed as Debian keeps them.
foreach(page tst2png png2tst tst-thumbnailer)
  execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/${page}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT tools)
endforeach()

include(CPack)

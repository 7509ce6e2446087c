# Desktop entries that tie tilesets to the programs that open them, the
# freedesktop way: each front end's package installs one entry per program
# that opens tilesets through it, listing the MIME type, so that a
# double-click, `gio open`, `xdg-open` and "Open With" offer that program.
# Debian's triggers rebuild the desktop database when the package comes or
# goes; no maintainer script is needed.
#
# - TryExec: an entry whose program is not installed is not offered (GIO and
#   KDE skip it).
# - The names carry a rank, because the desktop database lists a type's
#   entries by name, and whoever has no default set takes the first: GIO
#   (and so GNOME's and Xfce's file managers) the first whose program is
#   installed, xdg-mime without a desktop the first of all. So the viewers'
#   ranks come first, Loupe's before Eye of GNOME's, and the editors' last:
#   a double-click never opens an editor while a viewer is installed.
# - xdg-mime without a desktop ignores TryExec, so every entry runs its
#   program through open-tileset, which falls back to the first installed
#   program of the installed entries when the entry's own is missing.
# - KDE Frameworks 6 lists a type's entries in no stable order (and ignores
#   InitialPreference), so on KDE any entry offered may become the default:
#   every entry but Gwenview's says NotShowIn=KDE, and KDE offers Gwenview.
#   GIO does not look at NotShowIn when it picks a program.
set(BRACKENFOLD_DESKTOP_DIR ${CMAKE_INSTALL_DATADIR}/applications)
set(BRACKENFOLD_OPEN_TILESET
    ${CMAKE_INSTALL_FULL_LIBEXECDIR}/brackenfold-tileset/open-tileset)

# brackenfold_desktop_entry(RANK n PROGRAM command NAME "shown name"
#                           ICON icon-name CATEGORIES A B... COMPONENT c
#                           [NOT_ON_KDE])
# installs brackenfold-tileset-<RANK>-<PROGRAM>.desktop with component c.
function(brackenfold_desktop_entry)
  cmake_parse_arguments(entry "NOT_ON_KDE" "RANK;PROGRAM;NAME;ICON;COMPONENT" "CATEGORIES"
                        ${ARGN})
  list(JOIN entry_CATEGORIES ";" categories)
  set(shown_on "")
  if(entry_NOT_ON_KDE)
    set(shown_on "NotShowIn=KDE;\n")
  endif()
  set(file ${PROJECT_BINARY_DIR}/desktop/brackenfold-tileset-${entry_RANK}-${entry_PROGRAM}.desktop)
  configure_file(${PROJECT_SOURCE_DIR}/data/desktop/program.desktop.in ${file} @ONLY)
  install(FILES ${file} DESTINATION ${BRACKENFOLD_DESKTOP_DIR} COMPONENT ${entry_COMPONENT})
endfunction()

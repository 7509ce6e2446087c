# shellcheck shell=bash
# A Tiled of the run's own: HOME and the XDG folders in one folder, the Tiled
# extension in its extensions folder, and TMPDIR there too (Tiled keeps its
# single-instance socket in TMPDIR). Sourced by the scripts that run Tiled.

# Makes WORK's home, runtime and temporary folders, puts EXTENSION in the
# extensions folder, and exports the variables that point Tiled there.
tiled_home() {  # WORK EXTENSION
  mkdir -p "$1/home/.config/tiled/extensions"
  mkdir -m 0700 "$1/runtime" "$1/tmp"
  cp "$2" "$1/home/.config/tiled/extensions/"
  export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share \
    XDG_CACHE_HOME=$1/home/.cache XDG_RUNTIME_DIR=$1/runtime TMPDIR=$1/tmp
}

# Installs the Debian packages named as arguments that are not installed yet,
# with apt's own progress on screen. Sourced by the project's scripts;
# apt-get needs root (or sudo).
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    -o Dpkg::Progress-Fancy=0 "${missing[@]}"
}

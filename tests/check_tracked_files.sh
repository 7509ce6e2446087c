#!/usr/bin/env bash
# The repository holds sources: no package, archive or built binary is
# tracked (a release is built by scripts/package.sh, never committed).
#   check_tracked_files.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_tracked_files.sh SOURCE_DIR}"
built=$(git ls-files | grep -E -i '\.(deb|ddeb|udeb|rpm|msi|exe|dll|so(\.[0-9]+)*|a|o|zip|tar|tgz|gz|bz2|xz|zst|7z|whl|jar|wasm|AppImage|snap)$' || true)
if [ -n "$built" ]; then
  echo "These tracked files are packages, archives or built binaries, not sources:"
  echo "$built"
  exit 1
fi
echo "no package, archive or built binary is tracked"

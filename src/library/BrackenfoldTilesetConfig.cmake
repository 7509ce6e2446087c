# find_package(BrackenfoldTileset) gives the target BrackenfoldTileset::tileset:
# the library, with the folder of <brackenfold/tileset.h>.
include("${CMAKE_CURRENT_LIST_DIR}/BrackenfoldTilesetTargets.cmake")

# The resource compiler: turns a resource list (.rc) into the data LoadImageA finds by name.
add_executable(embed_resources tools/embed_resources.cpp)

# The artwork generator: draws the bitmaps and the icon of resources/. Its output is committed,
# so a build never needs to run it; `cmake --build build --target artwork` redraws resources/.
add_executable(make_artwork tools/make_artwork.cpp tools/artwork/canvas.cpp
                            tools/artwork/pixel_fonts.cpp tools/artwork/letter_shapes.cpp)
target_include_directories(make_artwork PRIVATE tools)
add_custom_target(
  artwork
  COMMAND make_artwork ${PROJECT_SOURCE_DIR}/resources
  COMMENT "Drawing the artwork into resources/"
  VERBATIM)

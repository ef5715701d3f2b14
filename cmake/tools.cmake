# The resource compiler: turns a resource list (.rc) into the data LoadImageA finds by name.
add_executable(embed_resources tools/embed_resources.cpp)

# The artwork generator: draws the bitmaps and the icon of resources/. Its output is committed,
# so a build never needs to run it; `cmake --build build --target artwork` redraws resources/.
add_executable(make_artwork tools/make_artwork.cpp tools/artwork/canvas.cpp
                            tools/artwork/pixel_fonts.cpp tools/artwork/letter_shapes.cpp)
target_include_directories(make_artwork PRIVATE tools)
if(BREVANTIC_SANITIZE)
  # Its glyph tables are one long initialiser: optimised under the sanitizers' checks it takes
  # GCC 40 s to compile, unoptimised 5.
  set_source_files_properties(tools/artwork/pixel_fonts.cpp PROPERTIES COMPILE_OPTIONS -O0)
endif()
add_custom_target(
  artwork
  COMMAND make_artwork ${PROJECT_SOURCE_DIR}/resources
  COMMENT "Drawing the artwork into resources/"
  VERBATIM)

# The music: the XM writer and the score (a library the tests use too), the composer that writes
# kavrin.dat, and a renderer to listen to a module. `cmake --build build --target music`
# composes kavrin.dat anew at the repository's root and builds the renderer beside it.
add_library(brevantic_music_tools STATIC tools/xm_writer.cpp tools/kavrin_score.cpp)
target_include_directories(brevantic_music_tools PUBLIC tools)

add_executable(compose_music tools/compose_music.cpp)
target_link_libraries(compose_music PRIVATE brevantic_music_tools)

add_executable(render_music tools/render_music.cpp)
target_link_libraries(render_music PRIVATE brevantic_intro_code brevantic_media)
target_include_directories(render_music PRIVATE src/platform)

add_custom_target(
  music
  COMMAND compose_music ${PROJECT_SOURCE_DIR}/kavrin.dat
  DEPENDS compose_music render_music
  COMMENT "Composing kavrin.dat"
  VERBATIM)


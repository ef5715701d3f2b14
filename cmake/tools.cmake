# The resource compiler: turns a resource list (.rc) into the data LoadImageA finds by name.
add_executable(embed_resources tools/embed_resources.cpp)

# The music: the XM writer and the score (a library the tests use too), the composer that writes
# kavrin.dat, and a renderer to listen to a module. `cmake --build build --target music`
# composes kavrin.dat anew at the repository's root.
add_library(brevantic_music_tools STATIC tools/xm_writer.cpp tools/kavrin_score.cpp)
target_include_directories(brevantic_music_tools PUBLIC tools)

add_executable(compose_music tools/compose_music.cpp)
target_link_libraries(compose_music PRIVATE brevantic_music_tools)

add_executable(render_music tools/render_music.cpp)
target_link_libraries(render_music PRIVATE PkgConfig::OPENMPT)

add_custom_target(
  music
  COMMAND compose_music ${PROJECT_SOURCE_DIR}/kavrin.dat
  DEPENDS compose_music
  COMMENT "Composing kavrin.dat"
  VERBATIM)

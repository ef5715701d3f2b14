# The resource compiler: turns a resource list (.rc) into the data LoadImageA finds by name.
add_executable(embed_resources tools/embed_resources.cpp)

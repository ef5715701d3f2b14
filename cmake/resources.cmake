# brevantic_embed_resources(<library> <list.rc> [TABLE <name> COUNT <name>])
# Compiles the resource list and the files it names into a static library that defines the table
# platform::<TABLE> (embedded_resources) with platform::<COUNT> (embedded_resource_count) entries.
# The data is made again whenever the list or a file it names changes.
function(brevantic_embed_resources library list)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "TABLE;COUNT" "")
  set(table_names)
  if(ARG_TABLE)
    set(table_names ${ARG_TABLE} ${ARG_COUNT})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${library}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND embed_resources ${list} ${output} ${output}.d ${table_names}
    DEPENDS embed_resources ${list}
    DEPFILE ${output}.d
    COMMENT "Compiling the resource list ${list}"
    VERBATIM)
  add_library(${library} STATIC ${output})
  target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform)
endfunction()

# The intro's artwork.
brevantic_embed_resources(brevantic_resources ${PROJECT_SOURCE_DIR}/resources/brevantic.rc)

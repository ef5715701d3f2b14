# The web build (emcmake cmake … -DBREVANTIC_WEB_OPENMPT=<folder>): the same intro and stand-in
# compiled to wasm over the browser host, with the page beside it. BREVANTIC_WEB_OPENMPT is
# libopenmpt built for emscripten (lib/libopenmpt.a, include/), as scripts/web_build.sh makes it.
set(BREVANTIC_WEB_OPENMPT "" CACHE PATH "libopenmpt built for emscripten")
if(NOT EXISTS "${BREVANTIC_WEB_OPENMPT}/lib/libopenmpt.a")
  message(FATAL_ERROR "BREVANTIC_WEB_OPENMPT must name libopenmpt built for emscripten")
endif()
add_library(brevantic_web_openmpt STATIC IMPORTED)
set_target_properties(brevantic_web_openmpt PROPERTIES
  IMPORTED_LOCATION ${BREVANTIC_WEB_OPENMPT}/lib/libopenmpt.a
  INTERFACE_INCLUDE_DIRECTORIES ${BREVANTIC_WEB_OPENMPT}/include)

# Build-time tools run in node, with the machine's files as their own.
find_program(BREVANTIC_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BREVANTIC_NODE} --no-experimental-fetch)
add_executable(embed_resources tools/embed_resources.cpp)
target_link_options(embed_resources PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
include(cmake/resources.cmake)

# The stand-in over the browser host instead of SDL; the page's virtual clock is the virtual host's.
add_library(brevantic_platform STATIC ${BREVANTIC_PLATFORM_SOURCES})
# As on the desktop, the intro sees only the platform's headers and the XM player's.
target_include_directories(brevantic_platform PUBLIC src/platform/include src/platform/xm
                           PRIVATE src/platform)
target_link_libraries(brevantic_platform PUBLIC brevantic_web_openmpt)
add_library(brevantic_web_host STATIC ${BREVANTIC_WEB_HOST_SOURCES} ${BREVANTIC_WEB_INPUT_SOURCES}
                                      ${BREVANTIC_STILL_SOURCES} ${BREVANTIC_VIRTUAL_HOST_SOURCES})
target_include_directories(brevantic_web_host PUBLIC src/platform PRIVATE src)
target_link_libraries(brevantic_web_host PUBLIC brevantic_platform)

add_library(brevantic_intro_code STATIC ${BREVANTIC_INTRO_SOURCES})
target_include_directories(brevantic_intro_code PUBLIC src)
target_link_libraries(brevantic_intro_code PUBLIC brevantic_platform)

# The page: its entry point and index.html (src/page/), the browser host's script and AudioWorklet
# (src/platform/host/web/).
set(WEB_HOST_DIR ${PROJECT_SOURCE_DIR}/src/platform/host/web)
add_executable(brevantic ${BREVANTIC_PAGE_MAIN})
target_link_libraries(brevantic PRIVATE brevantic_intro_code brevantic_web_host brevantic_resources)
# Asyncify lets the intro's blocking loop wait in Flip and GetMessageA while the browser runs.
# It instruments every function that makes an indirect call, since Flip is reached through a
# vtable; libopenmpt's functions (web_asyncify_remove.json) never wait, as the player calls
# libopenmpt only to load and to mix, and its callbacks only read the music file, so they are
# left as compiled: a fifth less wasm. Data starts at 64 KiB, as on Windows, whose lowest 64 KiB
# are never mapped: a pointer is never mistaken for a resource number (IS_INTRESOURCE).
target_link_options(brevantic PRIVATE
  -sGLOBAL_BASE=65536 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sASYNCIFY_REMOVE=@${PROJECT_SOURCE_DIR}/cmake/web_asyncify_remove.json
  -sEXIT_RUNTIME=1 --pre-js ${WEB_HOST_DIR}/web_host.js)
set_target_properties(
  brevantic PROPERTIES LINK_DEPENDS
                       "${WEB_HOST_DIR}/web_host.js;${PROJECT_SOURCE_DIR}/cmake/web_asyncify_remove.json"
                       RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)

# The page: everything a static file server hands out, in page/ of the build folder.
set(WEB_STATIC_FILES ${PROJECT_SOURCE_DIR}/src/page/index.html ${WEB_HOST_DIR}/brevantic-audio.js
                     ${PROJECT_SOURCE_DIR}/kavrin.dat)
set(WEB_STATIC_COPIES)
foreach(file ${WEB_STATIC_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/page/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/page/${name}
                     DEPENDS ${file} VERBATIM)
  list(APPEND WEB_STATIC_COPIES ${CMAKE_BINARY_DIR}/page/${name})
endforeach()
add_custom_target(web_page ALL DEPENDS ${WEB_STATIC_COPIES})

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

# The stand-in over the browser host instead of SDL: the desktop host's settings, the test host
# (its clock serves the page's virtual clock), and everything host-neutral.
file(GLOB_RECURSE WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER WEB_PLATFORM_SOURCES EXCLUDE REGEX "src/platform/(main|host/web/web_main)\\.cpp$")
list(FILTER WEB_PLATFORM_SOURCES EXCLUDE REGEX "src/platform/host/sdl/(sdl_(host|icon|input|sound)|run_folder)\\.cpp$")
# The XM player's waveOut output belongs to the native Windows build.
list(FILTER WEB_PLATFORM_SOURCES EXCLUDE REGEX "src/platform/xm/xm_player_waveout\\.cpp$")
add_library(brevantic_platform STATIC ${WEB_PLATFORM_SOURCES})
# As on the desktop, the intro sees only the platform's headers and the XM player's.
target_include_directories(brevantic_platform PUBLIC src/platform/include src/platform/xm
                           PRIVATE src/platform)
target_link_libraries(brevantic_platform PUBLIC brevantic_web_openmpt)

set(INTRO_FOLDERS shell display show scrollers opening music)
set(INTRO_SOURCES)
foreach(folder ${INTRO_FOLDERS})
  file(GLOB folder_sources CONFIGURE_DEPENDS src/${folder}/*.cpp)
  list(APPEND INTRO_SOURCES ${folder_sources})
endforeach()
add_library(brevantic_intro_code STATIC ${INTRO_SOURCES})
target_include_directories(brevantic_intro_code PUBLIC src)
target_link_libraries(brevantic_intro_code PUBLIC brevantic_platform)

set(WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/host/web)
add_executable(brevantic src/platform/host/web/web_main.cpp)
target_include_directories(brevantic PRIVATE src/platform)
target_link_libraries(brevantic PRIVATE brevantic_intro_code brevantic_platform
                                        brevantic_resources)
# Asyncify lets the intro's blocking loop wait in Flip and GetMessageA while the browser runs.
# It instruments every function that makes an indirect call, since Flip is reached through a
# vtable; libopenmpt's functions (web_asyncify_remove.json) never wait, as the player calls
# libopenmpt only to load and to mix, and its callbacks only read the music file, so they are
# left as compiled: a fifth less wasm. Data starts at 64 KiB, as on Windows, whose lowest 64 KiB
# are never mapped: a pointer is never mistaken for a resource number (IS_INTRESOURCE).
target_link_options(brevantic PRIVATE
  -sGLOBAL_BASE=65536 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sASYNCIFY_REMOVE=@${PROJECT_SOURCE_DIR}/cmake/web_asyncify_remove.json
  -sEXIT_RUNTIME=1 --pre-js ${WEB_PAGE_DIR}/web_host.js)
set_target_properties(
  brevantic PROPERTIES LINK_DEPENDS
                       "${WEB_PAGE_DIR}/web_host.js;${PROJECT_SOURCE_DIR}/cmake/web_asyncify_remove.json"
                       RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)

# The page: everything a static file server hands out, in page/ of the build folder.
set(WEB_STATIC_FILES ${WEB_PAGE_DIR}/index.html ${WEB_PAGE_DIR}/brevantic-audio.js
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

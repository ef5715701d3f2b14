# The native Windows build: brevantic-intro.exe from the intro's folders exactly as they are,
# against the real Windows headers and libraries, with the resource list compiled by windres and
# the XM player's waveOut output. Nothing else of src/platform/ is in it. Configured with
# cmake/mingw-toolchain.cmake and OPENMPT_PREFIX from scripts/libopenmpt.sh; see
# scripts/windows_build.sh.
enable_language(RC)

set(OPENMPT_PREFIX "" CACHE PATH "libopenmpt built for this target")
if(NOT EXISTS ${OPENMPT_PREFIX}/lib/libopenmpt.a)
  message(FATAL_ERROR "OPENMPT_PREFIX must name libopenmpt built for ${CMAKE_SYSTEM_PROCESSOR} "
                      "Windows (scripts/libopenmpt.sh ${CMAKE_SYSTEM_PROCESSOR})")
endif()

set(common_options -Wall -Werror)
# Static, so that a program needs no MinGW runtime DLL: it runs on a bare Windows.
set(static_options -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# The XM player: libopenmpt's part shared with Linux, and the waveOut output.
add_library(xm_player_waveout STATIC ${BREVANTIC_WAVEOUT_PLAYER_SOURCES})
target_include_directories(xm_player_waveout PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/xm)
target_include_directories(xm_player_waveout SYSTEM PRIVATE ${OPENMPT_PREFIX}/include)
target_compile_options(xm_player_waveout PRIVATE ${common_options})
target_link_libraries(xm_player_waveout PUBLIC ${OPENMPT_PREFIX}/lib/libopenmpt.a ole32 rpcrt4
                                               winmm)


# WIN32: a GUI program entered through WinMain.
add_executable(brevantic-intro WIN32 ${PROJECT_SOURCE_DIR}/resources/brevantic.rc
                                     ${BREVANTIC_INTRO_SOURCES})
target_include_directories(brevantic-intro PRIVATE ${PROJECT_SOURCE_DIR}/src)
# windres looks up the files the list names in its include directories.
set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/brevantic.rc PROPERTIES
                            INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/resources)
target_compile_options(brevantic-intro PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${common_options}>)
target_link_options(brevantic-intro PRIVATE ${static_options})
target_link_libraries(brevantic-intro PRIVATE xm_player_waveout ddraw dxguid gdi32 user32)

# The screensaver, brevantic-intro.scr: a program of its own that runs brevantic-intro.exe beside
# it, with the intro's resources for its icon and its preview's still.
add_executable(brevantic-screensaver WIN32 ${PROJECT_SOURCE_DIR}/resources/brevantic.rc
                                           ${BREVANTIC_SCREENSAVER_MAIN}
                                           ${BREVANTIC_SCREENSAVER_SOURCES}
                                           ${BREVANTIC_SCREENSAVER_ARGUMENTS_SOURCES}
                                           ${BREVANTIC_STILL_SOURCES})
set_target_properties(brevantic-screensaver PROPERTIES OUTPUT_NAME brevantic-intro SUFFIX .scr)
target_include_directories(brevantic-screensaver PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(brevantic-screensaver PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${common_options}>)
target_link_options(brevantic-screensaver PRIVATE ${static_options})
target_link_libraries(brevantic-screensaver PRIVATE gdi32 user32)

# Tests of the Windows build, run under Wine by tests/windows/ and used for nothing else.
# The XM player's output as the intro calls it.
add_executable(xm_player_check ${PROJECT_SOURCE_DIR}/tests/windows/xm_player_check.cpp
                               ${PROJECT_SOURCE_DIR}/src/music/music_file.cpp)
target_include_directories(xm_player_check PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(xm_player_check PRIVATE ${common_options})
target_link_options(xm_player_check PRIVATE ${static_options})
target_link_libraries(xm_player_check PRIVATE xm_player_waveout)

# The window a screensaver's preview is drawn into.
add_executable(preview_parent ${PROJECT_SOURCE_DIR}/tests/windows/preview_parent.cpp)
target_compile_options(preview_parent PRIVATE ${common_options})
target_link_options(preview_parent PRIVATE ${static_options})
target_link_libraries(preview_parent PRIVATE gdi32 user32)

# A ddraw.dll that hands every call to the system's DirectDraw and records what each Flip shows.
add_library(flip_recorder SHARED ${PROJECT_SOURCE_DIR}/tests/windows/flip_recorder.cpp)
# In a folder of its own: beside the .exe, Windows would load it instead of its own.
set_target_properties(flip_recorder PROPERTIES OUTPUT_NAME ddraw PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                                               ${CMAKE_BINARY_DIR}/flip_recorder)
target_compile_options(flip_recorder PRIVATE ${common_options})
# --kill-at: DirectDrawCreate by its plain name, as the system's ddraw.dll exports it.
target_link_options(flip_recorder PRIVATE ${static_options} -Wl,--kill-at)
target_link_libraries(flip_recorder PRIVATE dxguid)

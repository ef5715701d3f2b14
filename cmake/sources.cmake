# Every source file under src/, listed once, by the target that compiles it. The desktop, browser
# and native Windows builds take the intro from the one list here; cmake/sources_check.cmake (a
# test) holds src/ to the lists, so a new file cannot be left out unnoticed.
get_filename_component(BREVANTIC_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The intro itself: Windows code only.
set(BREVANTIC_INTRO_FOLDERS shell display show scrollers opening music)
set(BREVANTIC_INTRO_SOURCES
    src/shell/error_box.cpp
    src/shell/flags.cpp
    src/shell/main_window.cpp
    src/shell/run_intro.cpp
    src/shell/run_log.cpp
    src/display/artwork.cpp
    src/display/display.cpp
    src/display/surfaces.cpp
    src/show/fps_meter.cpp
    src/show/pacing.cpp
    src/show/roaming.cpp
    src/scrollers/scroll_segments.cpp
    src/scrollers/scroll_text.cpp
    src/scrollers/sine_wave.cpp
    src/opening/opening.cpp
    src/music/music.cpp
    src/music/music_file.cpp)

# The stand-in for Windows, whatever the machine: DirectDraw, USER32, GDI, the clock, the XM
# player over libopenmpt, and the host interface they reach the machine through.
set(BREVANTIC_PLATFORM_SOURCES
    src/platform/core/fault_plan.cpp
    src/platform/core/pixel_buffer.cpp
    src/platform/core/pixel_copy.cpp
    src/platform/ddraw/directdraw.cpp
    src/platform/ddraw/surface.cpp
    src/platform/gdi/gdi.cpp
    src/platform/kernel32/code_page.cpp
    src/platform/kernel32/debug_output.cpp
    src/platform/kernel32/module.cpp
    src/platform/user32/cursor.cpp
    src/platform/user32/images.cpp
    src/platform/user32/message_box.cpp
    src/platform/user32/message_queue.cpp
    src/platform/user32/messages.cpp
    src/platform/user32/metrics.cpp
    src/platform/user32/resources.cpp
    src/platform/user32/window.cpp
    src/platform/winmm/time.cpp
    src/platform/xm/xm_module.cpp
    src/platform/xm/xm_player.cpp
    src/platform/host/command_line.cpp
    src/platform/host/complaints.cpp
    src/platform/host/display_settings.cpp
    src/platform/host/host.cpp
    src/platform/host/install.cpp
    src/platform/host/key_messages.cpp
    src/platform/host/picture_place.cpp
    src/platform/host/pixel_conversion.cpp
    src/platform/host/vertical_blanks.cpp)

# The hosts: a real window, keyboard, mouse and sound through SDL; everything virtual, on a clock
# of its own; the browser's canvas, input and AudioWorklet. The page's input, settings and still
# picture need no browser, so the native tests and fuzzers check them too.
set(BREVANTIC_SDL_HOST_SOURCES
    src/platform/host/sdl/flip_pacing.cpp
    src/platform/host/sdl/foreign_window.cpp
    src/platform/host/sdl/frame_stats.cpp
    src/platform/host/sdl/sdl_host.cpp
    src/platform/host/sdl/sdl_icon.cpp
    src/platform/host/sdl/sdl_input.cpp
    src/platform/host/sdl/sdl_sound.cpp)
set(BREVANTIC_VIRTUAL_HOST_SOURCES src/platform/host/virtual/virtual_clock.cpp
                                   src/platform/host/virtual/virtual_host.cpp)
set(BREVANTIC_WEB_INPUT_SOURCES src/platform/host/web/opening_still.cpp
                                src/platform/host/web/web_input.cpp
                                src/platform/host/web/web_settings.cpp)
set(BREVANTIC_WEB_HOST_SOURCES src/platform/host/web/web_host.cpp)

# The XM player's output through waveOut, for the native Windows build.
set(BREVANTIC_WAVEOUT_PLAYER_SOURCES src/platform/xm/xm_module.cpp
                                     src/platform/xm/xm_player_waveout.cpp)

# What the programs and tools share: PNG and WAV files written whole (the capture's frames and
# sound, the icon, a rendered module), and the programs' version, installed data and answers to
# --help and --version.
set(BREVANTIC_MEDIA_SOURCES src/media/png_file.cpp src/media/wav_file.cpp src/media/whole_file.cpp)
set(BREVANTIC_PROGRAM_SOURCES src/shared/find_program.cpp src/shared/program.cpp)
# The opening's still picture, which the page and the Windows screensaver show.
set(BREVANTIC_STILL_SOURCES src/shared/opening_still.cpp)

# The programs, each in a folder of its own with its main: the desktop intro, the capture, the
# page.
set(BREVANTIC_DESKTOP_SOURCES src/desktop/intro_settings.cpp src/desktop/run_folder.cpp
                              src/desktop/screensaver_hack.cpp)
set(BREVANTIC_DESKTOP_MAIN src/desktop/main.cpp)
set(BREVANTIC_CAPTURE_SOURCES
    src/capture/capture_options.cpp
    src/capture/frame_writer.cpp
    src/capture/interruption.cpp
    src/capture/output_layout.cpp
    src/capture/outputs.cpp
    src/capture/progress.cpp
    src/capture/recorder.cpp
    src/capture/session.cpp
    src/capture/video.cpp
    src/capture/video_picture.cpp)
set(BREVANTIC_CAPTURE_MAIN src/capture/capture_main.cpp)
set(BREVANTIC_PAGE_MAIN src/page/web_main.cpp)
# The Windows screensaver, which runs the intro's Windows program (native Windows build only).
set(BREVANTIC_SCREENSAVER_SOURCES src/screensaver/preview.cpp src/screensaver/show_run.cpp)
set(BREVANTIC_SCREENSAVER_ARGUMENTS_SOURCES src/screensaver/screensaver_arguments.cpp)
set(BREVANTIC_SCREENSAVER_MAIN src/screensaver/screensaver_main.cpp)

set(BREVANTIC_SOURCE_LISTS
    INTRO_SOURCES
    PLATFORM_SOURCES
    SDL_HOST_SOURCES
    VIRTUAL_HOST_SOURCES
    WEB_INPUT_SOURCES
    WEB_HOST_SOURCES
    WAVEOUT_PLAYER_SOURCES
    MEDIA_SOURCES
    PROGRAM_SOURCES
    STILL_SOURCES
    DESKTOP_SOURCES
    DESKTOP_MAIN
    CAPTURE_SOURCES
    CAPTURE_MAIN
    PAGE_MAIN
    SCREENSAVER_SOURCES
    SCREENSAVER_ARGUMENTS_SOURCES
    SCREENSAVER_MAIN)
foreach(list ${BREVANTIC_SOURCE_LISTS})
  list(TRANSFORM BREVANTIC_${list} PREPEND ${BREVANTIC_ROOT}/)
endforeach()

# brevantic-capture: the unchanged intro on the test host, recorded frame by frame with its
# music. Its pieces are a library so that the tests reach them one by one.
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
add_library(
  brevantic_capture_code STATIC
  src/capture/capture_options.cpp src/capture/png_file.cpp src/capture/wav_file.cpp
  src/capture/video.cpp src/capture/frame_writer.cpp src/capture/output_file.cpp)
target_include_directories(brevantic_capture_code PUBLIC src)
target_link_libraries(brevantic_capture_code PUBLIC ZLIB::ZLIB Threads::Threads)

if(TARGET brevantic_intro_code AND TARGET brevantic_resources)
  add_executable(brevantic-capture src/capture/capture_main.cpp)
  target_link_libraries(brevantic-capture PRIVATE brevantic_capture_code brevantic_intro_code
                                                  brevantic_platform_internals brevantic_resources)
  target_compile_definitions(brevantic-capture PRIVATE BREVANTIC_VERSION="${PROJECT_VERSION}")
endif()

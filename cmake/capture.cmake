# brevantic-capture: the unchanged intro on the virtual host, recorded frame by frame with its
# music. Its pieces are a library so that the tests reach them one by one.
find_package(Threads REQUIRED)
add_library(brevantic_capture_code STATIC ${BREVANTIC_CAPTURE_SOURCES})
target_include_directories(brevantic_capture_code PUBLIC src)
target_link_libraries(brevantic_capture_code PUBLIC brevantic_virtual_host brevantic_media
                                                    brevantic_program Threads::Threads)

add_executable(brevantic-capture ${BREVANTIC_CAPTURE_MAIN})
target_link_libraries(brevantic-capture PRIVATE brevantic_capture_code brevantic_intro_code
                                                brevantic_virtual_host brevantic_resources)
# The video's pictures are made in loops over every byte of every picture: vectorised.
set_source_files_properties(${BREVANTIC_ROOT}/src/capture/video_picture.cpp PROPERTIES COMPILE_OPTIONS -O3)

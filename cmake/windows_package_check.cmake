# Checks the Windows package ZIP (scripts/windows_build.sh --package): exactly the two programs
# and the screensaver of BUILD (build-windows/), the music of SOURCE, the read-me and the licence,
# unpacked into WORK.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${ZIP} does not unpack")
endif()
file(GLOB_RECURSE found RELATIVE ${WORK} ${WORK}/*)
list(SORT found)
set(expected brevantic-intro/LICENSE.txt brevantic-intro/README.txt brevantic-intro/brevantic-intro-x64.exe
             brevantic-intro/brevantic-intro.exe brevantic-intro/brevantic-intro.scr
             brevantic-intro/kavrin.dat)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the package holds ${found}, not ${expected}")
endif()
foreach(pair "brevantic-intro.exe;${BUILD}/i686/brevantic-intro.exe"
             "brevantic-intro-x64.exe;${BUILD}/x86_64/brevantic-intro.exe"
             "brevantic-intro.scr;${BUILD}/i686/brevantic-intro.scr"
             "kavrin.dat;${SOURCE}/kavrin.dat")
  list(GET pair 0 packed)
  list(GET pair 1 original)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/brevantic-intro/${packed}
                          ${original} RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${packed} in the package is not ${original}")
  endif()
endforeach()
foreach(text README.txt LICENSE.txt)
  file(READ ${WORK}/brevantic-intro/${text} content HEX)
  if(NOT content MATCHES "0d0a$")
    message(FATAL_ERROR "the lines of ${text} do not end in CR LF")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})

  x264 alone, the same pictures      2.65 s    3.8x real time    4.46 s of CPU (in 1 part1)

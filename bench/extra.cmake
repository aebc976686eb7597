# bench_gif compares our GIF decoder with giflib's.
if(TARGET bench_gif)
  find_package(GIF REQUIRED)
  target_link_libraries(bench_gif PRIVATE GIF::GIF)
endif()

# What the benchmarks of a whole emitter run share (BenchEmissor): the demo folders, the
# test municipality, the emitter's run and a child process measured.
add_library(quorvane_benchemissor STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/BenchEmissor.cpp)
target_link_libraries(quorvane_benchemissor PUBLIC quorvane_app quorvane_testsupport quorvane_benchsupport)
quorvane_bench(emissao DEPS quorvane_benchemissor CURL::libcurl OpenSSL::SSL)

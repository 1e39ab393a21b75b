quorvane_bench(emissao_processo DEPS quorvane_benchemissor CURL::libcurl)
# The counter of CA file openings the benchmark preloads into one run of each provider,
# built beside it and without the sanitizers (a preloaded library cannot carry them).
add_library(quorvane_contar_aberturas SHARED ${CMAKE_CURRENT_SOURCE_DIR}/support/ContarAberturas.c)
set_target_properties(quorvane_contar_aberturas PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
target_compile_options(quorvane_contar_aberturas PRIVATE -fno-sanitize=all)
target_link_options(quorvane_contar_aberturas PRIVATE -fno-sanitize=all)
target_link_libraries(quorvane_contar_aberturas PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(bench_emissao_processo quorvane_contar_aberturas)

quorvane_bench(abrasfv2_lote DEPS vexa_nfse_abrasf LibXml2::LibXml2)
target_include_directories(bench_abrasfv2_lote PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/abrasf)

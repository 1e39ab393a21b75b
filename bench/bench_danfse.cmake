# The invoice the DANFSe tests print is the one measured.
quorvane_bench(danfse DEPS vexa_report vexa_providers PkgConfig::PANGOCAIRO ZXing::ZXing)
target_sources(bench_danfse PRIVATE ${CMAKE_SOURCE_DIR}/tests/report/NotaCompleta.cpp)
target_include_directories(bench_danfse PRIVATE ${CMAKE_SOURCE_DIR}/tests/report)

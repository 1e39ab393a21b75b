quorvane_bench(nacional_pacote DEPS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vexa_padraonacional>" vexa_nfse_core
               quorvane_testsupport ZLIB::ZLIB)
# The tests' usual national invoice.
target_sources(bench_nacional_pacote PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/padraonacional/PadraoNacionalTestSupport.cpp)
target_include_directories(bench_nacional_pacote PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/padraonacional)

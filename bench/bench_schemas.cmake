# The national provider writes the DPS that is validated; the schemas are the program's own.
quorvane_bench(schemas DEPS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vexa_padraonacional>" vexa_nfse_core quorvane_testsupport
               LibXml2::LibXml2)
target_sources(bench_schemas PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/padraonacional/PadraoNacionalTestSupport.cpp)
target_include_directories(bench_schemas PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/padraonacional)

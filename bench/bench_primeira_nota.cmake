quorvane_bench(primeira_nota DEPS vexa_providers OpenSSL::Crypto)
target_include_directories(bench_primeira_nota PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/abrasf)

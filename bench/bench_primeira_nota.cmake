# The shared reference folder (the official schemas) is found as the tests find it.
quorvane_bench(primeira_nota DEPS vexa_providers quorvane_testsupport OpenSSL::Crypto)
target_include_directories(bench_primeira_nota PRIVATE ${CMAKE_SOURCE_DIR}/tests/nfse/abrasf)

quorvane_bench(nacional_pacote DEPS "$<LINK_LIBRARY:WHOLE_ARCHIVE,vexa_padraonacional>" vexa_nfse_core OpenSSL::Crypto ZLIB::ZLIB)

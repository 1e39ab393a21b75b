quorvane_bench(leitura_resposta DEPS vexa_providers LibXml2::LibXml2)

quorvane_bench(resposta_recebida DEPS vexa_nfse_core LibXml2::LibXml2)

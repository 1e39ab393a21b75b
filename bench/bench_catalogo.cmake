quorvane_bench(catalogo DEPS vexa_nfse_model)

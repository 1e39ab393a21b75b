quorvane_bench(dfe_xmlsig DEPS vexa_dfe)

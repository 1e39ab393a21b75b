quorvane_bench(dfe_rsa_sign DEPS vexa_dfe)

quorvane_bench(danfse DEPS vexa_report vexa_providers PkgConfig::PANGOCAIRO)

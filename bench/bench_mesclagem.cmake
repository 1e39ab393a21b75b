quorvane_bench(mesclagem DEPS vexa_providers)

quorvane_bench(nacional_pacote DEPS quorvane_benchnacional ZLIB::ZLIB)

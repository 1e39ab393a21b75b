# The national provider writes the DPS that is validated; the schemas are the program's own.
quorvane_bench(schemas DEPS quorvane_benchnacional LibXml2::LibXml2)

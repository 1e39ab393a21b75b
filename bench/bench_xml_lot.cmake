quorvane_bench(xml_lot DEPS vexa_foundation LibXml2::LibXml2)

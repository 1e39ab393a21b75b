// What the benchmarks of the national layout share: its component for the test
// municipality and the DPS its provider writes for the tests' usual invoice.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace benchsupport {

// A component of the national layout (version 1.01) for the test municipality 9999901, set
// up as an emission sets it: the certificate of the PFX file APfx (password "1234"), the
// schemas of APastaSchemas (validation on, as by default; empty: validation off), nothing
// saved.
std::unique_ptr<vexa::TVexaNFSeX> ComponenteNacional(const std::string& APfx, const std::string& APastaSchemas);

// The tests' usual invoice (a company of the Simples Nacional to a person, with an
// intermediary), alone in the component's list, through the provider's first step of an
// emission (PrepararEmitir: the DPS written and, with validation on, validated against its
// schema): the emission's response, the DPS in its ArquivoEnvio.
vexa::TNFSeEmiteResponse& PrepararDpsNacional(vexa::TVexaNFSeX& c);

}  // namespace benchsupport

// What the writer, the reader and the provider of the national NFS-e standard share:
// the standard's XML namespace and the provider's code table of the special tax
// regime (its RegimeEspecialTributacao conversions return these).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "VexaNFSeXConversao.hpp"

namespace vexa {

// Target namespace of the national schemas (DPS, NFS-e, events); the provider gives
// it to every message element, and the DPS writer declares it on "DPS".
inline constexpr const char* NameSpacePadraoNacional = "http://www.sped.fazenda.gov.br/nfse";

// Whether the official schemas of the layout version take a CNPJ with letters (the
// alphanumeric CNPJ): those of 1.00 and 1.01 take 14 digits only. While they do not,
// such a CNPJ is refused before anything is sent, never reduced to its digits.
constexpr bool CNPJComLetrasAceito(TVersaoNFSe) { return false; }

// The provider's text for a line break in the DPS's texts (its reader gives each back as
// CR LF).
inline constexpr const char* QuebraDeLinhaPadraoNacional = "|";

// Digits of an NFS-e access key.
inline constexpr size_t kTamanhoChaveNFSe = 50;

// "0" retNenhum, "1" retCooperativa, "2" retEstimativa, "3" retMicroempresaMunicipal,
// "4" retNotarioRegistrador, "5" retISSQNAutonomos, "6" retSociedadeProfissionais;
// any other value has no code ("").
std::string RegimeEspecialTributacaoPadraoNacionalToStr(TnfseRegimeEspecialTributacao t);
// The value of a code of that table, letter case ignored (the last matching row
// wins); ok false and retNenhum for a code outside it.
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacaoPadraoNacional(bool& ok, std::string_view s);
// "<code> - <name>" ("4 - Notário ou Registrador"); "" for a value without a code.
std::string RegimeEspecialTributacaoPadraoNacionalDescricao(TnfseRegimeEspecialTributacao t);

}  // namespace vexa

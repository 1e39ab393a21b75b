// Readers of the RLZ family.
//
// Own layout (TNFSeR_RLZ): one "nota" element, the root of the text given, whether
// the municipality returned it (an emission answer or a month listing) or
// TNFSeW_RLZ wrote it. A "nota" with an NFS-e number ("numero") is an NFS-e, any
// other an RPS. Elements are found by local name among the direct children of their
// group. The invoice is not cleared: the provider reads a returned NFS-e into the
// invoice that still holds its RPS. The NFS-e fields (number, date, series,
// "optantesimples", verification code, link with "&amp;" turned into "&") and the
// groups "prestador" and "tomador", when present, are assigned, an absent element as
// the empty value; the other elements the writer makes are read only when present, so
// that an RPS written, read and written again gives the same document. A "servicos"
// group replaces the service items (one per "servico"). Texts get their line breaks
// back from the provider's line-break text. A party's "cidade" is its IBGE code, whose
// name (and state, when "uf" is empty) come from the municipality catalogue; a
// "cidade" that is not a number is the municipality's name.
//
// ABRASF 2.03 (TNFSeR_RLZ203): the ABRASF version 2 reader unchanged.
#pragma once

#include <string>

#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TIdentificacao;
struct TEndereco;
struct TContato;

class TNFSeR_RLZ : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root; a malformed text raises from the XML layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS and the NFS-e, both "nota".
  void Configuracao() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANota);
  void LerServicos(const TVexaXmlNode* ANota);
  void LerPrestador(const TVexaXmlNode* ANota);
  void LerTomador(const TVexaXmlNode* ANota);
  // The elements a party group ("prestador" or "tomador") holds.
  void LerParte(const TVexaXmlNode* AParte, TIdentificacao& Id, TEndereco& Endereco, TContato& Contato,
                std::string& RazaoSocial, std::string& NomeFantasia);
};

class TNFSeR_RLZ203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa

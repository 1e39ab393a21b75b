// RPS writer of the eISS layout: one object {"NotaFiscal": {...}} with the note's
// competence, service, amounts, taker ("Tomador") and service items ("Itens"), every key
// always written in the layout's order (empty texts and zeros included). The serialised
// text loses its accents (TiraAcentos) and is left as the only line of ConteudoTxt; the
// XML document stays empty. No alert is recorded.
//
// Numbers go as JSON numbers, the month, year, municipality, country and postal code as
// JSON integers (0 when the text holds no number), "ForaDoMunicipio" as a JSON boolean.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaJSONObject;
class TVexaJSONArray;

class TNFSeW_eISS : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  void Configuracao() override;
  // The object of GerarDadosNota, without accents, in ConteudoTxt (one line); true.
  // EVexaNFSeException without an invoice.
  bool GerarXml() override;

  std::unique_ptr<TVexaJSONObject> GerarDadosNota();
  std::unique_ptr<TVexaJSONObject> GerarTomador();
  // "Tipo": "3" for a foreign taker (tpPJforaPais), else the kind the document states
  // (TIdentificacao::PessoaFisica): "1" for a person (a CPF, or tpPF without a CPF or
  // CNPJ), "2" for a company; "Valor": the document as stored.
  std::unique_ptr<TVexaJSONObject> GerarTomadorDocumento();
  std::unique_ptr<TVexaJSONObject> GerarTomadorEndereco();
  std::unique_ptr<TVexaJSONArray> GerarItens();
};

}  // namespace vexa

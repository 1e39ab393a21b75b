// RPS writer of the Bauhaus layout: the invoice as the compact JSON document
// {"DadosNota":{...}} that the service's "gerar" operation takes. Every member is always
// written (0 or "" when the invoice holds nothing), in the layout's order; the text is
// left in ConteudoTxt and the XML document stays empty. No alert is recorded.
//
// Members the layout carries as JSON integers: the municipality codes and the CEP take
// the digits of their field ("01310-100" gives 1310100); the RPS number and series and
// the activity code take the whole number their field holds. A field of the latter kind
// that holds something else is written as 0; the provider refuses to send such an
// invoice (CamposInteirosInvalidos).
//
// The taker's "TipoPessoa" is the kind its document states (TIdentificacao::PessoaFisica:
// "F" for a CPF, "J" for a CNPJ, else by Tipo); "E" for a taker abroad.
//
// The invoice also goes out as INI text (GerarIni), in a short form of the family's own:
// the RPS form for an RPS (tpXML txmlRPS), else the NFS-e form.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaJSONObject;
class TVexaJSONArray;

// A field the layout carries as a JSON integer that holds no whole number: the response
// code that refuses it and the description naming the field and its value.
struct TCampoInteiroInvalido {
  std::string Codigo;
  std::string Descricao;
};

class TNFSeW_Bauhaus : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // The DadosNota document of NFSe in ConteudoTxt (one line); always true. Raises
  // EVexaNFSeException without an invoice.
  bool GerarXml() override;

  // The whole number a text holds (blanks around it allowed; the empty text is 0);
  // nothing for any other text, or for a number beyond 64 bits.
  static std::optional<int64_t> Inteiro(std::string_view Texto);
  // The digits of a text as a number (0 without digits or beyond 64 bits).
  static int64_t Digitos(std::string_view Texto);
  // "<Campo> não é um número inteiro: "<Valor>"" under Codigo when Valor holds no whole
  // number; nothing otherwise.
  static std::optional<TCampoInteiroInvalido> VerificarInteiro(std::string_view Codigo, std::string_view Campo,
                                                              std::string_view Valor);
  // The fields of the document that hold no whole number: RPS number (X102), RPS series
  // (X103) and activity code (X123).
  static std::vector<TCampoInteiroInvalido> CamposInteirosInvalidos(const TNFSe& ANFSe);

  // ---- The objects of the document, each built from NFSe
  std::unique_ptr<TVexaJSONObject> GerarDadosNota();
  std::unique_ptr<TVexaJSONObject> GerarAtividade();
  std::unique_ptr<TVexaJSONObject> GerarPrestador();
  std::unique_ptr<TVexaJSONObject> GerarTomador();
  std::unique_ptr<TVexaJSONObject> GerarTomadorEndereco();
  std::unique_ptr<TVexaJSONObject> GerarTomadorContato();
  std::unique_ptr<TVexaJSONObject> GerarRps();
  // [] when the invoice has no service item.
  std::unique_ptr<TVexaJSONArray> GerarServicos();
  std::unique_ptr<TVexaJSONObject> GerarValores();

  // The INI text. NFS-e form: IdentificacaoNFSe, Tomador, IdentificacaoRps, Servico,
  // Valores; RPS form: IdentificacaoNFSe, Prestador (the municipal registration),
  // Tomador, IdentificacaoRps, Servico, Valores; no empty line between them. Amounts and
  // dates in the library's fixed Brazilian profile, an absent RPS date written empty; a
  // line break in a text becomes the family's break text (";"). Raises
  // EVexaNFSeException without an invoice or a provider.
  std::string GerarIni() override;

  // ---- INI form (each section writes into AINIRec)
  void GerarIniRps(TMemIniFile& AINIRec);
  void GerarIniNfse(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoPrestador(TMemIniFile& AINIRec);
  void GerarINIDadosTomador(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoRps(TMemIniFile& AINIRec);
  void GerarINIDadosServico(TMemIniFile& AINIRec);
  void GerarINIDadosValores(TMemIniFile& AINIRec);
};

}  // namespace vexa

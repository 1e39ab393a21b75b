// RPS writer of the EL family's own layout: one document with the root Rps and
// upper-camel-case elements in no namespace (identification, provider, taker, optional
// intermediary, one Servico per service item, amounts, substituted RPS).
//
// The layout codes the retained ISS and the special tax regime its own way; the
// conversions below are those codes, and the EL provider gives them as its virtual
// conversions, so the writer, the reader and the provider agree.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ABRASFv2.GravarXml.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

namespace el {

// stNormal "1", stRetencao "2"; any other value "".
std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t);
// "1" stNormal, "2" stRetencao; any other text stNormal with ok false.
TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s);
// retNenhum "0" ... retMicroempresarioEmpresaPP "6"; any other regime "".
std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t);
// "0" ... "6"; any other text retNenhum with ok false.
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s);

}  // namespace el

class TVexaXmlNode;
struct TIdentificacao;
struct TEndereco;
struct TContato;
struct TItemServicoCollectionItem;

class TNFSeW_EL : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // The base's settings, then the item code unchanged (with "NaoFormatarItemServico":
  // formatted without the leading zero) and the rate as a fraction (with
  // "NaoDividir100": as a percentage). Only the presence of a parameter counts.
  void Configuracao() override;
  // Builds the Rps document from NFSe and stores its identifier in NFSe->InfID.ID.
  // Problems are alerts; true. Raises EVexaNFSeException without an invoice or a
  // provider (the base code tables are the provider's).
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRPS();
  std::unique_ptr<TVexaXmlNode> GerarDadosPrestador();
  std::unique_ptr<TVexaXmlNode> GerarDadosTomador();
  std::unique_ptr<TVexaXmlNode> GerarIntermediarioServico();
  std::unique_ptr<TVexaXmlNode> GerarServicos();
  std::unique_ptr<TVexaXmlNode> GerarServico(const TItemServicoCollectionItem& Item);
  std::unique_ptr<TVexaXmlNode> GerarValores();
  std::unique_ptr<TVexaXmlNode> GerarRpsSubstituido();

  // The groups the provider and the taker share (identification, address, contact).
  std::unique_ptr<TVexaXmlNode> GerarIdentificacao(std::string_view Tag, const TIdentificacao& Id);
  std::unique_ptr<TVexaXmlNode> GerarEndereco(const TEndereco& Endereco);
  std::unique_ptr<TVexaXmlNode> GerarContato(const TContato& Contato);
};

// ABRASF 2.04: the ABRASF version 2 RPS with the rates in two decimals, the taker group
// "TomadorServico" whose address always carries "Cep" (empty, with the writer's alert,
// when the taker has none) and never "CodigoPais", and "InformacoesComplementares"
// only when filled.
class TNFSeW_EL204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa

// NFS-e reader of the Centi family: ABRASF version 2 element names in a nesting of its
// own (the RPS number of an NFS-e is the text of InfNfse's IdentificacaoRps, the values
// come both in ValoresNfse and in the service's Valores, the taker's address and
// contact may sit inside IdentificacaoTomador or beside it). Coded fields go through
// the provider's converters; missing elements give empty texts and zeros.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaXmlNode;

class TNFSeR_Centi202 : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;
  // "Arquivo xml não carregado." for an empty text, "Arquivo xml vazio." without a root;
  // an NFS-e (a document with InfNfse) from its Nfse, or from the root without one; an
  // RPS from the root's InfDeclaracaoPrestacaoServico. The invoice is cleared first.
  bool LerXml() override;

protected:
  virtual TDateTime LerCompetencia(const TVexaXmlNode* ANode);
  virtual TDateTime LerDataEmissaoRps(const TVexaXmlNode* ANode);
  virtual TDateTime LerDataEmissao(const TVexaXmlNode* ANode);

  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  void LerInfNfse(const TVexaXmlNode* ANode);
  void LerValoresNfse(const TVexaXmlNode* ANode);
  void LerDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode);
  void LerInfDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode);
  void LerRps(const TVexaXmlNode* ANode);
  void LerIdentificacaoRps(const TVexaXmlNode* ANode);
  void LerRpsSubstituido(const TVexaXmlNode* ANode);
  void LerServico(const TVexaXmlNode* ANode);
  // Values already in the invoice (from ValoresNfse or an RPS read before) stay where
  // the layout marks a field as read only while it is zero.
  void LerValores(const TVexaXmlNode* ANode);
  void LerPrestador(const TVexaXmlNode* ANode);
  void LerIdentificacaoPrestador(const TVexaXmlNode* ANode);
  void LerEnderecoPrestador(const TVexaXmlNode* ANode, const char* ATag);
  void LerContatoPrestador(const TVexaXmlNode* ANode);
  void LerTomadorServico(const TVexaXmlNode* ANode);
  void LerIdentificacaoTomador(const TVexaXmlNode* ANode);
  void LerEnderecoTomador(const TVexaXmlNode* ANode);
  void LerContatoTomador(const TVexaXmlNode* ANode);
  void LerIntermediarioServico(const TVexaXmlNode* ANode);
  void LerConstrucaoCivil(const TVexaXmlNode* ANode);

private:
  // The NFS-e being read states the ISS retention in its InfNfse: the declaration's
  // does not replace it.
  bool FIssRetidoDaNfse = false;
  // The amount of services ValoresNfse gave is its net amount, taken where it states no
  // amount of services of its own.
  bool FServicosDoLiquido = false;
};

}  // namespace vexa

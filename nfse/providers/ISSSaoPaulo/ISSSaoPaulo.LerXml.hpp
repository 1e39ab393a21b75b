// Reader of the ISSSaoPaulo layout: the "NFe" element of the service's answers (an
// issued invoice) and the "RPS" element its writer produces.
//
// The kind is told by the parsed root element's local name ("NFe": an issued invoice,
// anything else an RPS), not by the text: a description that mentions "NFe" does not
// make an RPS an invoice. Children are found by local name, whatever their prefix; an
// absent one reads as the empty value of its kind.
//
// An invoice reads as optant of the Simples unless "OpcaoSimples" is "0", and as
// withholding its ISS unless "ISSRetido" is "false" (an absent element included); its
// net value and totals are derived from the amounts read, its addresses are completed
// with the municipality's name (and, when missing, state) from the catalogue and its
// link comes from the catalogue's link template. The provider's line-break text "|" in
// descriptions comes back as CR LF.
//
// An RPS is read so that writing it again gives the same document: besides the
// invoice's own ValorCargaTributaria / PercentualCargaTributaria, the service's fields
// the writer takes them from are filled, and "MunicipioPrestacao" fills the service's
// municipality as well as the municipality of incidence.
#pragma once

#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;

class TNFSeR_ISSSaoPaulo : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe and sets tpXML (on the reader and the invoice); true.
  // Raises vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo
  // xml vazio." for a document without root; text that is no XML raises from the XML
  // layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "RPS" (of a "PedidoEnvioRPS" or "PedidoEnvioLoteRPS" request or alone).
  void Configuracao() override;

protected:
  bool LerXmlNfse(const TVexaXmlNode* ANode);
  bool LerXmlRps(const TVexaXmlNode* ANode);
  void LerChaveNFe(const TVexaXmlNode* ANode);
  void LerChaveRPS(const TVexaXmlNode* ANode);
  void LerCPFCNPJPrestador(const TVexaXmlNode* ANode);
  void LerCPFCNPJTomador(const TVexaXmlNode* ANode);
  void LerCPFCNPJIntermediario(const TVexaXmlNode* ANode);
  void LerEnderecoPrestador(const TVexaXmlNode* ANode);
  void LerEnderecoTomador(const TVexaXmlNode* ANode);

private:
  // An address group (nothing when absent), then the catalogue's name and state.
  void LerEndereco(const TVexaXmlNode* ANode, TEndereco& AEndereco);
  // The description with the provider's line breaks as CR LF, its item list read.
  void LerDiscriminacao(const TVexaXmlNode* ANode);
  // The child "CNPJ" of the group, else "CPF".
  static std::string LerDocumento(const TVexaXmlNode* AGrupo);
};

}  // namespace vexa

// NFS-e reader of the ABRASF layout, version 1: reads an issued NFS-e ("CompNfse" /
// "Nfse" / "InfNfse", with its cancellation and substitution groups, possibly inside a
// "tcCompNfse" container) or an RPS ("Rps" / "InfRps") into one TNFSe.
//
// Every group and element is optional: an absent one leaves the empty value of its
// kind; element names are matched by local name, whatever their prefix; some data are
// accepted under older names (listed at each reader). Each group reader receives the
// PARENT node and looks for its own element among the parent's children; a null parent
// or an absent element reads nothing. Derived readers call these group readers
// directly.
#pragma once

#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;
class TLeitorIniABRASF;

class TNFSeR_ABRASFv1 : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe (cleared first). Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root element; text that is not XML raises from the XML layer. True otherwise.
  bool LerXml() override;
  // The same from an element of a parsed answer, without parsing and without its text
  // (Arquivo is not needed: the kind is told from the element, TipodeXMLDoNo).
  bool LerXmlDoNo(const TVexaXmlNode& ANode) override;

  // ---- Date readers: the value of an element of ANode (not null).
  // "DataHoraCancelamento"; while 0 "DataHora"; while still 0 "Datahora".
  virtual TDateTime LerDataHoraCancelamento(const TVexaXmlNode* ANode);
  virtual TDateTime LerDataHora(const TVexaXmlNode* ANode);
  virtual TDateTime LerDataEmissao(const TVexaXmlNode* ANode);
  virtual TDateTime LerDataEmissaoRps(const TVexaXmlNode* ANode);
  virtual TDateTime LerCompetencia(const TVexaXmlNode* ANode);

  // ---- Overridable entries
  // The "InfNfse" child of ANode.
  virtual void LerInfNfse(const TVexaXmlNode* ANode);
  virtual void LerConstrucaoCivil(const TVexaXmlNode* ANode);
  // ANode is the root element; its "InfRps" child is required. Always true.
  virtual bool LerXmlRps(const TVexaXmlNode* ANode);

  // ---- Group readers
  // ANode is the root element. Always true. Virtual for the families whose NFS-e has
  // a container of its own.
  virtual bool LerXmlNfse(const TVexaXmlNode* ANode);
  void LerIdentificacaoRps(const TVexaXmlNode* ANode);
  void LerRpsSubstituido(const TVexaXmlNode* ANode);
  void LerServico(const TVexaXmlNode* ANode);
  void LerValores(const TVexaXmlNode* ANode);
  void LerItensServico(const TVexaXmlNode* ANode);
  void LerPrestadorServico(const TVexaXmlNode* ANode);
  void LerPrestador(const TVexaXmlNode* ANode);
  // Its "IdentificacaoPrestador" child, else ANode itself.
  void LerIdentificacaoPrestador(const TVexaXmlNode* ANode);
  void LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag);
  void LerContatoPrestador(const TVexaXmlNode* ANode);
  void LerTomadorServico(const TVexaXmlNode* ANode);
  void LerIdentificacaoTomador(const TVexaXmlNode* ANode);
  void LerEnderecoTomador(const TVexaXmlNode* ANode);
  void LerContatoTomador(const TVexaXmlNode* ANode);
  void LerIntermediarioServico(const TVexaXmlNode* ANode);
  void LerOrgaoGerador(const TVexaXmlNode* ANode);
  void LerNfseCancelamento(const TVexaXmlNode* ANode);
  void LerConfirmacao(const TVexaXmlNode* ANode);
  void LerPedido(const TVexaXmlNode* ANode);
  void LerInfPedidoCancelamento(const TVexaXmlNode* ANode);
  void LerIdentificacaoNfse(const TVexaXmlNode* ANode);
  void LerInfConfirmacaoCancelamento(const TVexaXmlNode* ANode);
  void LerNfseSubstituicao(const TVexaXmlNode* ANode);
  void LerSubstituicaoNfse(const TVexaXmlNode* ANode);

  // ---- INI form (ABRASFv1.LerXml.Ini.cpp)
  // Reads the INI document (the text in Arquivo, or the file named by ArquivoIni)
  // into NFSe without clearing it: the section readers below in this order (the two
  // item hooks are called by LerINISecaoItens). Always true; a text that is no INI,
  // or a file that does not exist, raises as TNFSeRClass::CarregarIni says.
  bool LerIni() override;
  // One operation per section. Sections are read only when present, but for
  // [IdentificacaoRps], whose absence resets its fields. The empty ones are hooks.
  virtual void LerINISecaoIdentificacaoNFSe(const TMemIniFile& AINIRec);
  virtual void LerINISecaoIdentificacaoRps(const TMemIniFile& AINIRec);
  virtual void LerINISecaoRpsSubstituido(const TMemIniFile& AINIRec);
  virtual void LerINISecaoNFSeSubstituicao(const TMemIniFile& AINIRec);
  virtual void LerINISecaoNFSeCancelamento(const TMemIniFile& AINIRec);
  virtual void LerINISecaoPrestador(const TMemIniFile& AINIRec);
  virtual void LerINISecaoTomador(const TMemIniFile& AINIRec);
  virtual void LerINISecaoIntermediario(const TMemIniFile& AINIRec);
  virtual void LerINISecaoTransportadora(const TMemIniFile& AINIRec);
  virtual void LerINISecaoConstrucaoCivil(const TMemIniFile& AINIRec);
  virtual void LerINISecaoServico(const TMemIniFile& AINIRec);
  virtual void LerINISecaoDeducoes(const TMemIniFile& AINIRec);
  virtual void LerINISecaoQuartos(const TMemIniFile& AINIRec);
  virtual void LerINISecaoEmail(const TMemIniFile& AINIRec);
  virtual void LerINISecaoGenericos(const TMemIniFile& AINIRec);
  virtual void LerINISecaoDespesas(const TMemIniFile& AINIRec);
  // Itens001, Itens002, ... up to the first missing number: one new service item
  // each, followed by the two item hooks with the item's 0-based index.
  virtual void LerINISecaoItens(const TMemIniFile& AINIRec);
  virtual void LerINISecaoDadosDeducao(const TMemIniFile& AINIRec, int Indice);
  virtual void LerINISecaoDadosProssionalParceiro(const TMemIniFile& AINIRec, int Indice);
  virtual void LerINISecaoComercioExterior(const TMemIniFile& AINIRec);
  virtual void LerINISecaoLocacaoSubLocacao(const TMemIniFile& AINIRec);
  virtual void LerINISecaoEvento(const TMemIniFile& AINIRec);
  virtual void LerINISecaoRodoviaria(const TMemIniFile& AINIRec);
  virtual void LerINISecaoInformacoesComplementares(const TMemIniFile& AINIRec);
  virtual void LerINISecaoValores(const TMemIniFile& AINIRec);
  virtual void LerINISecaoValoresNFSe(const TMemIniFile& AINIRec);
  virtual void LerINISecaoCondicaoPagamento(const TMemIniFile& AINIRec);
  virtual void LerINISecaoOrgaoGerador(const TMemIniFile& AINIRec);
  virtual void LerINISecaoParcelas(const TMemIniFile& AINIRec);

protected:
  // The checks and context of a read (empty text, invoice and provider, service list);
  // ATexto false: a read of an element (LerXmlDoNo), which needs no text.
  void PrepararLeitura(bool ATexto = true);
  // Clears the invoice and reads the NFS-e or RPS whose root element is raiz (tpXML set).
  bool LerDocumento(const TVexaXmlNode* raiz);

  // The address of node n (alternative names, municipality name and missing state
  // from the catalogue), without the country.
  void LerEndereco(const TVexaXmlNode* n, TEndereco& e);
  // Its "CpfCnpj" group: "Cpf", when empty "Cnpj", a CNPJ padded to 14 digits.
  std::string LerCpfCnpj(const TVexaXmlNode* ANode) const;

private:
  TLeitorIniABRASF LeitorIni(const TMemIniFile& AINIRec);
};

}  // namespace vexa

// NFS-e reader of the ABRASF national layout, version 2: reads an issued NFS-e
// (CompNfse / Nfse / InfNfse, with its cancellation and substitution groups) or an RPS
// (Rps / InfDeclaracaoPrestacaoServico, as TNFSeW_ABRASFv2 writes it) into one TNFSe.
//
// The reader is lenient: every group and element is optional, namespace prefixes are
// ignored, several layout variants are accepted for one datum and an absent element
// gives the empty value of its kind. Each group reader receives the PARENT node and
// looks for its own element among the parent's direct children (nothing is read for a
// null parent or an absent element). Family readers derive from this class and call
// its group readers directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXLerXml.hpp"


namespace vexa {

struct TValores;
struct TEndereco;
struct TItemServicoCollectionItem;
class TLeitorIniABRASF;

class TNFSeR_ABRASFv2 : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Parses Arquivo and reads it into NFSe (cleared first). Raises vexa::Exception
  // "Arquivo xml não carregado." for an empty text and "Arquivo xml vazio." for a
  // document without root; a malformed text raises from the XML layer. True.
  bool LerXml() override;
  // The same from an element of a parsed answer, without parsing and without its text
  // (Arquivo is not needed: the kind is told from the element, TipodeXMLDoNo).
  bool LerXmlDoNo(const TVexaXmlNode& ANo) override;

  // ---- Dates and codes of a node (the node must not be null)
  virtual TDateTime LerDataHoraCancelamento(const TVexaXmlNode* ANode);  // "DataHora"
  virtual TDateTime LerDataHora(const TVexaXmlNode* ANode);              // "DataHora"
  virtual TDateTime LerDataEmissao(const TVexaXmlNode* ANode);           // "DataEmissao"
  virtual TDateTime LerDataEmissaoRps(const TVexaXmlNode* ANode);        // "DataEmissao" of the RPS
  virtual TDateTime LerCompetencia(const TVexaXmlNode* ANode);           // "Competencia"
  virtual int LerCodigoPaisServico(const TVexaXmlNode* ANode);           // "CodigoPais"
  virtual int LerCodigoPaisTomador(const TVexaXmlNode* ANode);           // "CodigoPais" (Endereco, EnderecoExterior)

  // ---- Overridable group readers
  virtual void LerPrestadorServico(const TVexaXmlNode* ANode);
  // Reads the address group named aTag ("Endereco" under the provider group,
  // "EnderecoPrestadorServico" under InfNfse).
  virtual void LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag);
  virtual void LerListaServicos(const TVexaXmlNode* ANode);
  virtual void LerServicos(const TVexaXmlNode* ANode);
  virtual void LerServico(const TVexaXmlNode* ANode);
  virtual void LerEnderecoTomador(const TVexaXmlNode* ANode);
  // The NFS-e document; ANode is the root element. True.
  virtual bool LerXmlNfse(const TVexaXmlNode* ANode);

  // ---- Group readers available to the families
  // The RPS document; ANode is the root element. True.
  bool LerXmlRps(const TVexaXmlNode* ANode);
  void LerInfNfse(const TVexaXmlNode* ANode);
  void LerValoresNfse(const TVexaXmlNode* ANode);
  void LerDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode);
  // Falls back to ANode itself when it has no InfDeclaracaoPrestacaoServico child.
  void LerInfDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode);
  // Falls back to ANode itself when it has no Rps child.
  void LerRps(const TVexaXmlNode* ANode);
  void LerIdentificacaoRps(const TVexaXmlNode* ANode);
  void LerRpsSubstituido(const TVexaXmlNode* ANode);
  void LerValores(const TVexaXmlNode* ANode);
  void LerPrestador(const TVexaXmlNode* ANode);
  // Falls back to ANode itself when it has no IdentificacaoPrestador child.
  void LerIdentificacaoPrestador(const TVexaXmlNode* ANode);
  void LerContatoPrestador(const TVexaXmlNode* ANode);
  void LerTomadorServico(const TVexaXmlNode* ANode);
  void LerIdentificacaoTomador(const TVexaXmlNode* ANode);
  void LerContatoTomador(const TVexaXmlNode* ANode);
  void LerIntermediarioServico(const TVexaXmlNode* ANode);
  void LerIdentificacaoIntermediario(const TVexaXmlNode* ANode);
  void LerConstrucaoCivil(const TVexaXmlNode* ANode);
  void LerOrgaoGerador(const TVexaXmlNode* ANode);
  void LerNfseCancelamento(const TVexaXmlNode* ANode);
  void LerConfirmacao(const TVexaXmlNode* ANode);
  void LerPedido(const TVexaXmlNode* ANode);
  void LerInfPedidoCancelamento(const TVexaXmlNode* ANode);
  void LerIdentificacaoNfse(const TVexaXmlNode* ANode);
  void LerInfConfirmacaoCancelamento(const TVexaXmlNode* ANode);
  void LerNfseSubstituicao(const TVexaXmlNode* ANode);
  void LerSubstituicaoNfse(const TVexaXmlNode* ANode);

  // ---- INI form (ABRASFv2.LerXml.Ini.cpp)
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
  virtual void LerINISecaoServicos(const TMemIniFile& AINIRec);
  virtual void LerINISecaoDeducoes(const TMemIniFile& AINIRec);
  virtual void LerINISecaoQuartos(const TMemIniFile& AINIRec);
  virtual void LerINISecaoEmail(const TMemIniFile& AINIRec);
  virtual void LerINISecaoGenericos(const TMemIniFile& AINIRec);
  virtual void LerINISecaoDespesas(const TMemIniFile& AINIRec);
  // Itens001, Itens002, ... up to the first missing number: one new service item
  // each, followed by the two item hooks with the item's 0-based index
  // (DadosDeducao also given the new item).
  virtual void LerINISecaoItens(const TMemIniFile& AINIRec);
  virtual void LerINISecaoDadosDeducao(const TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item);
  virtual void LerINISecaoDadosProssionalParceiro(const TMemIniFile& AINIRec, int Indice);
  virtual void LerINISecaoItemValores(const TMemIniFile& AINIRec);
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
  // Clears the invoice and reads the NFS-e or RPS whose root element is root (tpXML set).
  bool LerDocumento(const TVexaXmlNode* root);
  // Cpf of the CpfCnpj group, else its Cnpj.
  std::string LerCpfCnpj(const TVexaXmlNode* ANode) const;

  // The retained ISS taken from ValorIss (and, with MoverIssRetido, moved out of it:
  // an NFS-e; an RPS keeps the ISS it declares), the federal retentions summed and the
  // net amount derived when the document does not state one (LiquidoDeclarado): what
  // the municipality issued stands.
  void CalcularRetencoes(TValores& v, bool MoverIssRetido);
  // Whether ValoresNfse of the NFS-e read states the amount ANome (a number, 0 included).
  bool DeclaradoNaNfse(std::string_view ANome) const;
  // The fields every address group shares, with the municipality's name from the
  // catalogue (its state in xUF).
  void LerEnderecoComum(const TVexaXmlNode* no, TEndereco& e, std::string& xUF);


private:
  TLeitorIniABRASF LeitorIni(const TMemIniFile& AINIRec);
  // The amounts ValoresNfse of the NFS-e read states (DeclaradoNaNfse).
  std::vector<std::string_view> FDeclaradosNfse;
  // The ValoresNfse group of the NFS-e read (nullptr: none), while it is read.
  const TVexaXmlNode* FValoresNfse = nullptr;
};

}  // namespace vexa

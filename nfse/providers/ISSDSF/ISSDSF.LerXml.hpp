// Reader of the DSF layout: the "RPS" element its writer produces and the NFS-e ("Nota")
// elements of the service's answers.
//
// The kind is told by the elements, not by the text: a root with a "NumeroNota" or a
// "NumeroNFe" child is an NFS-e, any other an RPS (a description that mentions
// "NumeroNota" does not make an RPS an NFS-e). Elements are found by local name among
// the root's direct children; an absent one reads as the empty value of its kind. The
// invoice is not cleared first: its deductions and items are replaced only when the
// document carries some, so an NFS-e answer without "Itens" keeps the services' value
// and the derived amounts are computed from it. The deductions' value is theirs as the
// service counts them (TNFSeW_ISSDSF::ValoresEscritos): one by percentage is that
// percentage of the items.
//
// The RPS and the NFS-e read some codes by different rules on purpose: an RPS is
// cancelled unless its "SituacaoRPS" is exactly "N" and withholds its ISS unless its
// "TipoRecolhimento" is exactly "A"; an NFS-e is normal and not withheld unless it says
// "C" or "R". Municipalities are TOM codes (TOM 9999, abroad, is IBGE 9999999); their
// names and states come from the catalogue, the document's own name when the catalogue
// has none. The provider's line-break text in descriptions comes back as CR LF.
#pragma once

#include <string>
#include <string_view>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_ISSDSF : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe and sets tpXML (on the reader and the invoice); true.
  // Raises vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo
  // xml vazio." for a document without root; text that is no XML raises from the XML
  // layer. Codes outside the layout's tables take their fallback, never an exception.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "RPS" (of a "ReqEnvioLoteRPS" lot or alone).
  void Configuracao() override;

  // ---- Codes of the layout (the provider uses them too)
  // "SituacaoRPS": of an RPS, exactly "N" srNormal, any other text srCancelado; of an
  // NFS-e, "C" srCancelado, any other text srNormal (letter case ignored).
  static TStatusRPS StrToSituacaoRPS(std::string_view s, TtpXML ATipo);
  // "TipoRecolhimento": of an RPS, exactly "A" stNormal, any other text stRetencao; of
  // an NFS-e, "R" stRetencao, any other text stNormal (letter case ignored).
  static TnfseSituacaoTributaria StrToTipoRecolhimento(std::string_view s, TtpXML ATipo);
  // "S" snSim, any other text snNao.
  static TnfseSimNao StrToTributavel(std::string_view s);
  // The deduction kinds of the layout ("Despesas com Subempreitada" and "Despesas com
  // Sub-empreitada" both tdSubEmpreitada); any other text tdNenhum.
  static TTipoDeducao StrToTipoDeducao(std::string_view s);
  // The IBGE code (decimal text) of a TOM code: "9999999" for 9999 (abroad), else
  // CodTOMToCodIBGE ("-1" for none).
  static std::string CodigoIBGE(std::string_view TOM);

protected:
  // "SituacaoRPS" of an RPS document: StrToSituacaoRPS by the RPS rule here; a family
  // that reads it by the NFS-e rule says so.
  virtual TStatusRPS SituacaoDoRps(std::string_view s) const;

  // The steps, on the root element; a family that reuses the layout calls or extends them.
  virtual bool LerXmlRps(const TVexaXmlNode* ARaiz);
  virtual bool LerXmlNfse(const TVexaXmlNode* ARaiz);
  // "Deducoes" / "Itens" of ANode: the lists and their totals (ValorDeducoes,
  // ValorServicos) replaced when the group holds at least one element.
  virtual void LerDeducoes(const TVexaXmlNode* ANode);
  virtual void LerItens(const TVexaXmlNode* ANode);

  // The taker's municipality from "CidadeTomador" (the code only when the element has
  // text), then, always, its name and (when empty) its state.
  void LerCidadeTomador(const TVexaXmlNode* ANode);
  // The taker's name, registration, CPF/CNPJ, foreign document, street type, street,
  // number, complement and district type.
  void LerIdentificacaoEnderecoTomador(const TVexaXmlNode* ANode);
  // The five withheld federal values and their rates.
  void LerRetencoes(const TVexaXmlNode* ANode);
  // The NFS-e's nature of operation from its operation and taxation, and its amounts.
  void CalcularNaturezaOperacao();
  void CalcularValores();
};

}  // namespace vexa

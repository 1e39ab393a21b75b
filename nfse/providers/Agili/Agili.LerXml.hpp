// NFS-e reader of the Agili layout: reads an issued NFS-e (an "Nfse" element of an
// answer, or a stored NFS-e file) or an RPS (the "Rps" document of TNFSeW_Agili, or a
// declaration "DeclaracaoPrestacaoServico" as the messages carry it) into one TNFSe,
// and the INI text of TNFSeW_Agili::GerarIni.
//
// The document kind comes from the root element: "Nfse" is an NFS-e, "Rps" an RPS, and
// any other root is an NFS-e when the text holds "Nfse" anywhere. Elements are found by
// local name among the children of their parent; an absent element reads as the empty
// value of its kind, and a group read only when present leaves its fields alone. The
// reading does not clear the invoice first (the provider reads answers into the invoice
// of the RPS), except for the service items: the document's items replace the list.
//
// Besides what an answer carries, the reader takes back what TNFSeW_Agili writes, so an
// RPS written, read and written again is the same document: the foreign taker's
// address, the intermediary, the construction work, the item codes and the other
// retentions.
#pragma once

#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;
struct TContato;

class TNFSeR_Agili : public TNFSeRClass {
public:
  explicit TNFSeR_Agili(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeR_Agili() override;

  // CNAE of the last service item read (copied to Servico.CodigoCnae).
  std::string FpCodCNAE;
  // Normalised service-list code of the last service item that had one (copied to
  // Servico.ItemListaServico).
  std::string FpCodLCServ;
  // The INI key "TipoXML" during LerIni.
  std::string FpTipoXML;

  // Reads Arquivo into NFSe. Raises vexa::Exception "Arquivo xml não carregado." for an
  // empty text and "Arquivo xml vazio." for a document without root; a malformed text
  // raises from the XML layer. True.
  bool LerXml() override;
  // Reads Arquivo (or the file ArquivoIni) as INI text: the NFS-e form when "TipoXML"
  // is exactly "NFSE", else the RPS form. True.
  bool LerIni() override;
  bool LerIniRps(TMemIniFile& AINIRec) override;

  // "99.99" from the digits of a service code: a number below 100 is an item and gets
  // subitem 01 ("14" and "1401" give "14.01", "101" gives "01.01", "" gives "").
  static std::string NormatizarItemLei116(std::string_view Codigo);

  // ---- The document forms, each taking the root element, and the declaration,
  // taking the declaration element itself
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  void LerDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode);
  // ---- Groups, each taking the PARENT element (an absent group reads as empty values,
  // or, for the groups marked so in the layout, leaves its fields alone)
  void LerSituacaoNfse(const TVexaXmlNode* ANode);
  void LerIdentificacaoOrgaoGerador(const TVexaXmlNode* ANode);
  void LerDadosPrestador(const TVexaXmlNode* ANode);
  void LerEnderecoPrestador(const TVexaXmlNode* ANode);
  void LerContatoPrestador(const TVexaXmlNode* ANode);
  void LerIdentificacaoPrestador(const TVexaXmlNode* ANode);
  void LerRps(const TVexaXmlNode* ANode);
  void LerIdentificacaoRps(const TVexaXmlNode* ANode);
  void LerDadosTomador(const TVexaXmlNode* ANode);
  void LerIdentificacaoTomador(const TVexaXmlNode* ANode);
  void LerEnderecoTomador(const TVexaXmlNode* ANode);
  void LerEnderecoExteriorTomador(const TVexaXmlNode* ANode);
  void LerContatoTomador(const TVexaXmlNode* ANode);
  void LerIntermediario(const TVexaXmlNode* ANode);
  void LerConstrucaoCivil(const TVexaXmlNode* ANode);
  void LerRegimeEspecialTributacao(const TVexaXmlNode* ANode);
  void LerResponsavelISSQN(const TVexaXmlNode* ANode);
  void LerExigibilidadeISSQN(const TVexaXmlNode* ANode);
  void LerListaServico(const TVexaXmlNode* ANode);
  void LerIdentificacaoParceiro(const TVexaXmlNode* ANode, int Indice);
  void LerMunicipioIncidencia(const TVexaXmlNode* ANode);

  // ---- INI sections (each reads only when its section exists)
  void LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerINIDadosTomador(const TMemIniFile& AINIRec);
  void LerINIDadosIntermediario(const TMemIniFile& AINIRec);
  void LerINIConstrucaoCivil(const TMemIniFile& AINIRec);
  void LerINIDadosServico(const TMemIniFile& AINIRec);
  void LerINIDadosValores(const TMemIniFile& AINIRec);
  // Items "Itens001", "Itens002", ... up to the first one missing (or whose Descricao
  // is "FIM"), each with its partner section when there is one.
  void LerINIListaServico(const TMemIniFile& AINIRec);
  void LerINIDadosProfissionalParceiro(const TMemIniFile& AINIRec, TDadosProfissionalParceiro& DadosParceiro,
                                       int Indice);
  void LerINIIdentificacaoOrgaoGerador(const TMemIniFile& AINIRec);
  void LerINIDadosPrestador(const TMemIniFile& AINIRec);

protected:
  bool LerIniNfse(TMemIniFile& AINIRec) override;

private:
  // Address rule shared by issuer and taker; the country code is read as an integer
  // either way (an empty or non-numeric code gives 0).
  void LerEndereco(const TVexaXmlNode* ANode, TEndereco& Endereco);
  void LerContato(const TVexaXmlNode* ANode, TContato& Contato);
};

}  // namespace vexa

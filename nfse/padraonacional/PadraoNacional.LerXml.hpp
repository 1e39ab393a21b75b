// Reader of the two documents of the national NFS-e standard into one TNFSe:
//   NFSe / infNFSe (Id = "NFS" + key) / identification, emit, valores, IBSCBS, DPS
//   DPS / infDPS (Id = "DPS" + key) / identification, subst, prest, toma, interm, serv,
//                                     valores, IBSCBS
// The root element's local name decides the kind: "NFSe" is an issued NFS-e (tpXML
// txmlNFSe), "DPS" a declaration alone (txmlRPS). The national provider makes one reader
// per read; the owner gives the line-break text (ConfigGeral().QuebradeLinha, "|" for
// the national standard) and the special-regime codes (StrToRegimeEspecialTributacao);
// the municipality catalogue (IniParams) gives the names and states of the
// municipalities.
//
// The invoice is not cleared first. A group that is absent leaves its fields as they
// were; a group that is present sets every field it carries, an absent child giving
// the empty value of its kind (empty text, 0, "not stated" or the schema's "unknown"
// code where the model has one, else the first code of its table). A code outside its
// table never stops the reading: it gives that same value (or, for the IBS/CBS
// situation codes, is kept as text) and an alert in
// ListaDeAlertas naming the element and the text. The
// exceptions: the provider's identification, name, address and contact are taken from
// "prest" only where still empty, so that the issuer of an NFS-e ("emit") stands; a
// list that the document carries (the deduction documents, the service items of a
// description that holds an item list) replaces the one held; the substitution line
// of OutrasInformacoes is added once. Reading the same document twice therefore
// leaves the invoice as the first read left it.
//
// Both layout versions are read: the event's "desc" / "id" of version 1.00 as well as
// "xNome" / "idAtvEvt", and the benefit kind "tpBM" where the document has it. The codes
// whose meaning moved between the versions (tribISSQN, tpBM, mdPrestacao) are read with
// the table of the DPS's own version (its "versao"; without one, the provider's).
//
// Every group reader takes the PARENT node and looks for its element among the
// parent's direct children by local name (namespace prefix ignored); nothing is read
// for a null parent or an absent element.
#pragma once

#include <string>
#include <string_view>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TIdentificacao;
struct TEndereco;
struct TContato;
struct TValores;
struct TDocDeducaoCollectionItem;
struct TInfoPessoa;
class TMemIniFile;

class TNFSeR_PadraoNacional : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // The base's, with the issued NFS-e ("NFSe") among the invoice elements beside the
  // DPS: a saved NFS-e is one invoice, read whole, not the DPS it embeds.
  void Configuracao() override;

  // Reads Arquivo into NFSe and sets tpXML (and NFSe->tpXML); Arquivo ends as the
  // normalised text that was parsed. True. Raises vexa::Exception "Arquivo xml não
  // carregado." for an empty text, "Arquivo xml vazio." for a document without root
  // and "Documento não reconhecido: <root>" for a root other than NFSe or DPS; a
  // malformed text raises from the XML layer before anything is read. Codes outside
  // their tables are alerts, never exceptions. EVexaNFSeException without an invoice
  // or a provider.
  bool LerXml() override;

  // The documents, given the root element. True.
  bool LerXmlNfse(const TVexaXmlNode* ANode);
  bool LerXmlRps(const TVexaXmlNode* ANode);

  // ---- The NFS-e
  // infNFSe, the issuer, the values, the embedded DPS, Numero and CodigoVerificacao,
  // the derived amounts (base, federal retentions, net and total) and the IBS/CBS group.
  void LerXMLinfNFSe(const TVexaXmlNode* ANode);
  // The issuer into infNFSe.emit, then copied onto Prestador.
  void LerXMLEmitente(const TVexaXmlNode* ANode);
  void LerXMLEnderecoEmitente(const TVexaXmlNode* ANode);
  void LerXMLValoresNFSe(const TVexaXmlNode* ANode);
  void LerXMLDPS(const TVexaXmlNode* ANode);

  // ---- The DPS
  void LerXMLinfDPS(const TVexaXmlNode* ANode);
  void LerXMLSubstituicao(const TVexaXmlNode* ANode);
  void LerXMLPrestador(const TVexaXmlNode* ANode);
  void LerXMLRegimeTributacaoPrestador(const TVexaXmlNode* ANode);
  void LerXMLTomador(const TVexaXmlNode* ANode);
  void LerXMLIntermediario(const TVexaXmlNode* ANode);

  void LerXMLServico(const TVexaXmlNode* ANode);
  void LerXMLLocalPrestacao(const TVexaXmlNode* ANode);
  void LerXMLCodigoServico(const TVexaXmlNode* ANode);
  void LerXMLComercioExterior(const TVexaXmlNode* ANode);
  void LerXMLLocacaoSubLocacao(const TVexaXmlNode* ANode);
  void LerXMLObra(const TVexaXmlNode* ANode);
  void LerXMLAtividadeEvento(const TVexaXmlNode* ANode);
  void LerXMLExploracaoRodoviaria(const TVexaXmlNode* ANode);
  void LerXMLInformacoesComplementares(const TVexaXmlNode* ANode);

  void LerXMLValores(const TVexaXmlNode* ANode);
  void LerXMLServicoPrestado(const TVexaXmlNode* ANode);
  void LerXMLDescontos(const TVexaXmlNode* ANode);
  void LerXMLDeducoes(const TVexaXmlNode* ANode);
  // Every "docDedRed" of "documentos", in document order, in place of the documents held.
  void LerXMLDocDeducoes(const TVexaXmlNode* ANode);
  // The parts of one deduction document: each is given the element itself (nullptr:
  // nothing is read) and the item it fills.
  void LerXMLNFSeMunicipio(const TVexaXmlNode* ANode, TDocDeducaoCollectionItem& Item);
  void LerXMLNFNFS(const TVexaXmlNode* ANode, TDocDeducaoCollectionItem& Item);
  void LerXMLFornecedor(const TVexaXmlNode* ANode, TDocDeducaoCollectionItem& Item);
  void LerXMLTributacao(const TVexaXmlNode* ANode);
  // tribMun; then IssRetido / ValorIssRetido from tpRetISSQN and the NFS-e's ISS.
  void LerXMLTributacaoMunicipal(const TVexaXmlNode* ANode);
  void LerXMLBeneficioMunicipal(const TVexaXmlNode* ANode);
  void LerXMLExigibilidadeSuspensa(const TVexaXmlNode* ANode);
  // tribFed, copied into ValorPis, ValorCofins, ValorInss, ValorIr and ValorCsll.
  void LerXMLTributacaoFederal(const TVexaXmlNode* ANode);
  void LerXMLTributacaoOutrosPisCofins(const TVexaXmlNode* ANode);
  void LerXMLTotalTributos(const TVexaXmlNode* ANode);
  void LerXMLValorTotalTributos(const TVexaXmlNode* ANode);
  void LerXMLPercentualTotalTributos(const TVexaXmlNode* ANode);

  // The amounts an NFS-e derives from the values of its DPS: BaseCalculo,
  // RetencoesFederais (INSS and IR, and PIS, COFINS and CSLL as tpRetPisCofins withholds
  // them: RetencoesPisCofins), ValorLiquidoNfse and ValorTotalNotaFiscal.
  static void CalcularValoresDerivados(TValores& v);

  // ---- INI form (the one TNFSeW_PadraoNacional::GerarIni writes). "TipoXML" of
  // "IdentificacaoNFSe" exactly "NFSE" reads the NFS-e form (tpXML txmlNFSe), any other
  // value or none the DPS form (txmlRPS). The note is not cleared: a missing section
  // leaves its fields alone, a missing key gives its default. Texts that may hold lines
  // (Discriminacao, xInfComp, xMotivo, xOutInf) get their line breaks back from the
  // provider's "|"; amounts accept '.' or ',' as decimal mark; dates are read as
  // dd/mm/yyyy, date-times as yyyy-mm-ddThh:nn:ss (or dd/mm/yyyy hh:nn:ss), and an
  // empty or unreadable one is no date. As from XML, the federal retentions of
  // "tribFederal" fill ValorPis ... ValorCsll, "tpRetISSQN" the retained ISS, and the
  // NFS-e form derives the base, federal retentions, net and total amounts.
  // True. Loading errors raise (CarregarIni); a "cMotivoEmisTI" outside "", "1" ... "4"
  // raises EVexaException "Valor string inválido para TcMotivoEmisTI: <text>" (the
  // sections read before keep their values).
  bool LerIni() override;
  bool LerIniRps(TMemIniFile& AINIRec) override;
  // The kind key read by the last LerIni ("" when absent).
  const std::string& TipoXMLIni() const { return FpTipoXML; }

  void LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec);
  // The issuer into infNFSe.emit (its municipality's name from the catalogue), then
  // copied onto Prestador as from XML.
  void LerINIDadosEmitente(const TMemIniFile& AINIRec);
  void LerINIValoresNFSe(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerININFSeSubstituicao(const TMemIniFile& AINIRec);
  void LerINIDadosPrestador(const TMemIniFile& AINIRec);
  void LerINIDadosTomador(const TMemIniFile& AINIRec);
  void LerINIDadosIntermediario(const TMemIniFile& AINIRec);
  void LerINIDadosServico(const TMemIniFile& AINIRec);
  void LerINIComercioExterior(const TMemIniFile& AINIRec);
  void LerINILocacaoSubLocacao(const TMemIniFile& AINIRec);
  void LerINIConstrucaoCivil(const TMemIniFile& AINIRec);
  void LerINIEvento(const TMemIniFile& AINIRec);
  void LerINIRodoviaria(const TMemIniFile& AINIRec);
  void LerINIInformacoesComplementares(const TMemIniFile& AINIRec);
  void LerINIValores(const TMemIniFile& AINIRec);
  // "DocumentosDeducoes001" upward while the section exists, each appended to the
  // list with its supplier when "DocumentosDeducoesFornecedor" + the number exists.
  void LerINIDocumentosDeducoes(const TMemIniFile& AINIRec);
  void LerINIDocumentosDeducoesFornecedor(const TMemIniFile& AINIRec, TInfoPessoa& Fornecedor, int Indice);
  void LerINIValoresTribMun(const TMemIniFile& AINIRec);
  void LerINIValoresTribFederal(const TMemIniFile& AINIRec);
  void LerINIValoresTotalTrib(const TMemIniFile& AINIRec);

protected:
  bool LerIniNfse(TMemIniFile& AINIRec) override;

private:
  std::string FpTipoXML;
  // The layout version of the DPS being read.
  TVersaoNFSe FVersaoDPS = ve101;
  // The sections from "IdentificacaoRps" to "totTrib", then the DPS's IBS/CBS.
  void LerINISecoesDPS(const TMemIniFile& AINIRec);
  // The issuer of infNFSe.emit copied onto Prestador (XML and INI alike).
  void CopiarEmitenteParaPrestador();
  // IssRetido / ValorIssRetido from tribMun.tpRetISSQN and the NFS-e's ISS.
  void AplicarIssRetido();
  // A party section (keys of GerarINIPessoa) into its fields.
  void LerINIPessoa(const TMemIniFile& AINIRec, const std::string& Secao, std::string_view ChaveDocumento,
                    TIdentificacao& Identificacao, std::string& RazaoSocial, TEndereco& Endereco,
                    TContato& Contato);
  // How a party is read: the provider keeps what it holds, a supplier's national
  // address has no catalogue name.
  enum class TTipoPessoa { Comum, Prestador, Fornecedor };
  // The party element itself (nullptr: nothing is read) into its fields.
  void LerXMLPessoa(const TVexaXmlNode* ANode, TTipoPessoa Tipo, TIdentificacao& Identificacao,
                    std::string& RazaoSocial, TEndereco& Endereco, TContato& Contato);
  // The "end" of a party (under ANode): endNac, endExt, then the street.
  void LerXMLEndereco(const TVexaXmlNode* ANode, TTipoPessoa Tipo, TEndereco& Endereco);
  // The "end" (under ANode) of a construction work or an event: CEP, endExt without
  // country, the street.
  void LerXMLEnderecoLocal(const TVexaXmlNode* ANode, TEndereco& Endereco);
  // Reads the item list the description may hold; the items it gives replace the
  // items held, which stay when it holds none or one that cannot be read (an alert).
  void LerListaDaDiscriminacao();
};

}  // namespace vexa

// Base of every provider family's reader: turns an NFS-e, an RPS or an INI text back
// into a TNFSe. A provider makes one reader per read, sets NFSe and the context, runs
// LerXml (or LerIni) and drops the reader. The base gives the families the decision
// NFS-e or RPS, the normalisers of the XML text, service-list codes, municipality codes
// and rates, the service-list descriptions, the reading of item lists merged into the
// service description (the writers' tabulated and JSON forms) and the public link.
// Children and their typed values are read with Filho, LerStr, LerDec, ... of
// VexaNFSeXXmlFilhos.hpp; RestaurarQuebras gives back the line breaks of a text.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXClass.Fwd.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXMesclagem.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlReader.hpp"

namespace vexa {

class TCatalogoIni;
using TCatalogoNFSe = TCatalogoIni;
class TTabServicos;
class TMemIniFile;
class TVexaXmlNode;
namespace platform {
class IVexaClock;
}

class TNFSeRClass : public TVexaXmlReader {
public:
  // Keeps the provider and applies the base Configuracao. A family's own
  // Configuracao runs after construction: build family readers with Criar<T>.
  explicit TNFSeRClass(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeRClass() override;

  template <class T>
  static std::unique_ptr<T> Criar(IVexaNFSeXProviderPtr AOwner) {
    auto r = std::make_unique<T>(std::move(AOwner));
    r->Configuracao();
    return r;
  }

  // ---- Context filled by the provider
  TNFSe* NFSe = nullptr;  // not owned
  TnfseProvedor Provedor = proNenhum;
  TtpXML tpXML = txmlRPS;
  TVexaTipoAmbiente Ambiente = taProducao;
  const TCatalogoNFSe* IniParams = nullptr;  // the municipality catalogue, not owned
  // The document read states the invoice's net amount: set by the readers that meet
  // it, so that the net amount is computed only when the document lacks it (what the
  // municipality issued stands).
  bool LiquidoDeclarado = false;

  const IVexaNFSeXProviderPtr& FPAOwner() const { return FProvider; }
  const std::string& QuebraDeLinha() const { return FpQuebradeLinha; }

  // Raises EVexaDFeException "<class>.LerXml, não implementado" unless overridden.
  bool LerXml() override;
  // Reads ANo, an element of a document already parsed, as LerXml reads its text as
  // received (DocumentoRecebido). That text is in Arquivo, or, when Arquivo is empty (an
  // NFS-e read from its part of the answer, whose text is not made for the read), is made
  // only by a reader that reads text (TextoDoNo). The base makes it and parses it again
  // (LerXml); the readers that can read the node itself override it, so an answer's NFS-e
  // are read from the parse of the answer, with no text of their own. Such a reader also
  // reads with its own NormatizarXml and tells the kind from the node
  // (TipodeXMLDoNo): the text of a parsed element is well-formed XML, which the base
  // NormatizarXml gives as it is.
  virtual bool LerXmlDoNo(const TVexaXmlNode& ANo);
  // Takes the provider's line-break text, sets its ImprimirLocalPrestServ (unless the
  // Params say "NaoImprimirLocalPrestServ") and gives ElementosNota the base's names.
  // Families call it first.
  virtual void Configuracao();

  // ---- The invoices of a whole document (TNotasFiscais::LoadFromString)
  // The local names of the elements that are each one invoice of the layout (an RPS or
  // an NFS-e the reader reads whole). The base gives the provider's RPS element
  // (XmlRps DocElemento) and the NFS-e elements the layouts use (CompNfse, Nfse, NFe,
  // Nota, ...); a family whose RPS or NFS-e has another name adds it in Configuracao.
  std::vector<std::string> ElementosNota;
  // The invoices of a parsed document: ARaiz itself when it is one, else every invoice
  // element below it (a lot, a request, an answer's list), in document order, none
  // taken from inside another. Empty when the document holds none of the layout's.
  std::vector<const TVexaXmlNode*> NotasDoDocumento(const TVexaXmlNode& ARaiz) const;
  // The same for a text that is no XML: the texts that are each one invoice LerXml
  // reads, in order; empty when the text holds none of the layout's. The base gives the
  // whole text; a family whose file holds several RPS (records of a positional file)
  // cuts it into theirs.
  virtual std::vector<std::string> NotasDoTexto(const std::string& ATexto) const;
  // True for an NFS-e: the document has an element named InfNfse (any prefix, any
  // letter case); false for an RPS.
  virtual bool TipodeXMLLeitura(const std::string& aArquivo);
  // The same for ANo, the element LerXmlDoNo reads: TipodeXMLLeitura of Arquivo when the
  // read was given its text, else ANo itself or an element in it named InfNfse, or one so
  // named in the text of a CDATA section in it (as the text form reads such a section).
  // A family whose TipodeXMLLeitura differs and that reads the node overrides this too.
  virtual bool TipodeXMLDoNo(const TVexaXmlNode& ANo);
  // The text to parse (TextoParaLeitura, VexaNFSeXDocumentoRecebido.hpp): well-formed
  // XML as it is, so escaped characters come back as the characters they stand for; a
  // whole escaped document decoded one level by the XML parser; references XML does
  // not know mended. Entities are never decoded by text replacement.
  virtual std::string NormatizarXml(const std::string& aXml);
  // What a reader does before it reads Arquivo: NFSe and the provider set (else
  // vexa::Exception "<AClasse>.LerXml: NFSe ou provedor não informado"), a text to read
  // (else "Arquivo xml não carregado."), the service list loaded once and Arquivo
  // normalised (NormatizarXml).
  void PrepararLeitura(std::string_view AClasse);
  // Reads the INI document (CarregarIni: the INI text in Arquivo, or the file named
  // by ArquivoIni): an NFS-e INI (key TipoXML of [IdentificacaoNFSe] not empty and not
  // "RPS") through LerIniNfse, anything else through LerIniRps. Always true; loading
  // errors raise (see CarregarIni). Families with an INI form of their own override it.
  virtual bool LerIni();
  // When not empty, LerIni reads this INI file instead of the text in Arquivo. Nothing
  // ever guesses whether a text is a file name.
  std::string ArquivoIni;
  // Loads the INI document of this read into AINIRec: the file named by ArquivoIni
  // when set (vexa::Exception "Arquivo: <name> não encontrado." when it is no file),
  // else Arquivo as INI text (vexa::Exception "String INI informada não é válida."
  // when it holds no section and key).
  void CarregarIni(TMemIniFile& AINIRec) const;
  // Clock of the "current moment" defaults of the INI reading; nullptr: the
  // machine's clock. Not owned.
  platform::IVexaClock* Relogio = nullptr;

  // ---- RPS INI reading (the form TNFSeWClass::GerarIniRps writes). Fills NFSe
  // without clearing it: sections present change their fields, list sections append.
  // Numbers accept '.' or ',' as decimal mark; dates are read in the fixed Brazilian
  // profile. A list ends at its first missing number and never reads past the last
  // number its width holds (999, 99 or 9).
  // Always true. Virtual: a family may read the form its own way.
  virtual bool LerIniRps(TMemIniFile& AINIRec);

  // ---- Alerts of the read: one line per code the document states that its table does
  // not hold, naming the element and the text (AlertarCodigo), and per amount it states
  // in a text that is no number (LerDec). Neither stops the reading nor changes the
  // document kept; the provider hands the lines to the answer's alerts.
  std::vector<std::string> ListaDeAlertas;
  // Records "Código desconhecido em <AElemento>: \"<AValor>\"".
  void AlertarCodigo(std::string_view AElemento, std::string_view AValor);
  // The amount the child Nome of ANode states, as the free LerDec reads it (which this
  // hides in every reader's own functions, so that each reads its amounts here); a text
  // that states no number (a stray character in it) reads as 0 and records "Valor
  // ilegível em <ANode>/<Nome>: \"<text>\" (lido como 0)" (AlertarValorIlegivel).
  double LerDec(const TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo = tcDe2);
  // The same where the reader takes the amount from elsewhere when Nome's reads as 0:
  // Senao() gives it then. Here the other place states the same fact by the layout (the
  // element of another version of it, say): a text of Nome that states no number is told
  // only when Senao() gives 0 too.
  template <class F>
  double LerDecSenao(const TVexaXmlNode* ANode, std::string_view Nome, F&& Senao, TVexaTipoCampo Tipo = tcDe2) {
    std::string ilegivel;
    const double v = vexa::LerDec(ANode, Nome, Tipo, &ilegivel);
    if (v != 0) return v;
    const double outro = Senao();
    if (outro == 0 && !ilegivel.empty()) AlertarValorIlegivel(ANode, Nome, ilegivel);
    return outro;
  }
  // The same where Senao() gives another fact's amount, stated by the element AOutro
  // ("ValoresNfse/ValorLiquidoNfse"). Nome's own amount stands whenever the document
  // states one, 0 included (a stated fact); Senao() stands in only for an element that
  // states no number - absent (as the layout reads it), left empty or holding a text that
  // is no number. The last two are told with what the invoice holds in its place,
  // "Valor ilegível em <ANode>/<Nome>: \"<text>\" (tomado de <AOutro>: 78,40)" (the text
  // "" for an empty element), or, for a text that is no number, "(lido como 0)" when
  // Senao() gives 0 (an empty element that nothing stands in for reads 0 without a word).
  template <class F>
  double LerDecSenao(const TVexaXmlNode* ANode, std::string_view Nome, std::string_view AOutro, F&& Senao,
                     TVexaTipoCampo Tipo = tcDe2) {
    std::string ilegivel;
    const double v = vexa::LerDec(ANode, Nome, Tipo, &ilegivel);
    if (v != 0) return v;
    const bool presente = Filho(ANode, Nome) != nullptr;
    const bool vazio = presente && ilegivel.empty() && !TemValor(ANode, Nome);
    if (presente && ilegivel.empty() && !vazio) return v;
    const double outro = Senao();
    if (!ilegivel.empty() || (vazio && outro != 0)) AlertarValorTomado(ANode, Nome, ilegivel, AOutro, outro, Tipo);
    return outro;
  }
  // Records the alert of the amount of ANode/Nome stated in ATexto, which is no number.
  // Once the document is read (ConcluirAlertasDeValores) the alert names the NFS-e:
  // "Valor ilegível em <ANode>/<Nome> da NFS-e <Numero>: ..." - a page of several NFS-e
  // gives the alerts of all of them in one list.
  void AlertarValorIlegivel(const TVexaXmlNode* ANode, std::string_view Nome, const std::string& ATexto);
  // The same where the invoice holds AValor, taken from the element AOutro, in its place
  // (0: read as 0, as above).
  void AlertarValorTomado(const TVexaXmlNode* ANode, std::string_view Nome, const std::string& ATexto,
                          std::string_view AOutro, double AValor, TVexaTipoCampo Tipo);
  // The reader took the amount that AElemento/Nome (local names) left at 0 from another
  // element, read later: the alert of its unreadable text, if any, is dropped.
  void ValorTomadoDeOutroElemento(std::string_view AElemento, std::string_view Nome);
  // The same where the reader took the amount AValor that AElemento/Nome left unstated
  // (empty, or a text that is no number) from the element AOutro, another fact: the alert
  // of that text, if any, says so, "... (tomado de <AOutro>: 1,60)".
  void ValorTomadoDeOutroElemento(std::string_view AElemento, std::string_view Nome, std::string_view AOutro,
                                  double AValor, TVexaTipoCampo Tipo = tcDe2);

  // ---- Amounts the document does not state. A reader keeps every amount the document
  // states in the element its layout names for it, a 0 included; it computes an amount
  // only where the document lacks it and the document's own formula is known, and an
  // NFS-e read then says so (AlertarValorCalculado). The formulas of all readers:
  // Whether the child Nome of ANode states an amount: there, not empty, and a number.
  static bool ValorDeclarado(const TVexaXmlNode* ANode, std::string_view Nome);
  // The net amount: ValorServicos less the federal withholdings (RetencoesFederais),
  // OutrasRetencoes, the ISS withheld (ValorIssRetido) and both discounts. A deduction
  // lowers the base of the ISS, not the amount paid.
  static double LiquidoCalculado(const TValores& v);
  // The base of the ISS: ValorServicos less ValorDeducoes and DescontoIncondicionado.
  static double BaseCalculada(const TValores& v);
  // The ISS of a layout that states only the rate: ValorServicos times Aliquota (a percentage).
  static double IssCalculado(const TValores& v);
  // RetencoesFederais: PIS, COFINS, INSS, IR, CSLL and CPP.
  static void SomarRetencoesFederais(TValores& v);
  // When the document does not state the net amount (ALiquidoDeclarado false),
  // ValorLiquidoNfse := LiquidoCalculado, told.
  void CompletarLiquido(TValores& v, bool ALiquidoDeclarado);
  // The totals of v once its amounts are read: RetencoesFederais, ValorTotalNotaFiscal
  // (ValorServicos less both discounts) and the net amount (CompletarLiquido).
  void TotalizarValores(TValores& v, bool ALiquidoDeclarado);
  // Says that the amount of ACampo (a field of the invoice, "ValorLiquidoNfse") is AValor,
  // computed by AComo for want of it in the document: "Valor calculado em <ACampo> da NFS-e
  // <Numero>: 20.450,00 (<AComo>)". Only for an NFS-e read (tpXML txmlNFSe): an RPS is the
  // sender's declaration, whose amounts the sender computed.
  void AlertarValorCalculado(std::string_view ACampo, double AValor, std::string_view AComo);
  // The texts AComo of the formulas above.
  static constexpr std::string_view kComoLiquido = "serviços menos retenções e descontos";
  static constexpr std::string_view kComoBase = "serviços menos deduções e desconto incondicionado";
  static constexpr std::string_view kComoIss = "serviços vezes alíquota";
  // ValorServicos of a layout that states only its items.
  static constexpr std::string_view kComoSomaDosItens = "soma dos itens";
  // The alert of an amount stated in ATexto, which is no number, in the element AElemento
  // (a name, "Valores") of a document that is no XML (a JSON member): as
  // AlertarValorIlegivel, "(lido como 0)".
  void AlertarValorIlegivel(std::string_view AElemento, std::string_view Nome, const std::string& ATexto);

  // Once the reading ended (the provider calls it): drops the alerts of amounts taken
  // from elsewhere and puts the number of the NFS-e read (NFSe->Numero, as the document
  // states it) into the others; a document that states no number (an RPS) leaves them
  // without one. The amounts of the alerts "(lido como 0)" left go to ALidosComoZero,
  // when given, in the order of their alerts.
  void ConcluirAlertasDeValores(std::vector<TValorLidoComoZero>* ALidosComoZero = nullptr);

  // ---- IBS/CBS groups in XML. Each takes the element (nullptr: nothing is read)
  // and the target. A code outside its table is kept where the model has a text for it
  // (the situation codes: CSTOutro, CSTRegOutro), else gives the enumeration's empty
  // value (tpOper, tpEnteGov, indFinal, cCredPres) or leaves the field as it was
  // (finNFSe, indDest, tipoChaveDFe, tpReeRepRes), with an alert each; an absent
  // optional element (indFinal, tpOper, tpEnteGov, cCredPres) gives the empty value,
  // an absent finNFSe or indDest (the IPM layouts carry no indDest) leaves the field.
  void LerXMLIBSCBSDPS(const TVexaXmlNode* ANode, TIBSCBSDPS& IBSCBS);
  void LerXMLgRefNFSe(const TVexaXmlNode* ANode, TgRefNFSeCollection& gRefNFSe);
  void LerXMLDestinatario(const TVexaXmlNode* ANode, TDadosdaPessoa& Dest);
  void LerXMLEnderecoDestinatario(const TVexaXmlNode* ANode, Tender& Ender);
  void LerXMLEnderecoNacionalDestinatario(const TVexaXmlNode* ANode, TendNac& EndNac);
  void LerXMLEnderecoExteriorDestinatario(const TVexaXmlNode* ANode, TendExt& EndExt);
  void LerXMLImovel(const TVexaXmlNode* ANode, TDadosimovel& Imovel);
  void LerXMLEnderecoNacionalImovel(const TVexaXmlNode* ANode, TenderImovel& Ender);
  void LerXMLEnderecoExteriorImovel(const TVexaXmlNode* ANode, TendExt& EndExt);
  void LerXMLIBSCBSValores(const TVexaXmlNode* ANode, Tvalorestrib& Valores);
  void LerXMLgReeRepRes(const TVexaXmlNode* ANode, TgReeRepRes& GReeRepRes);
  void LerXMLdFeNacional(const TVexaXmlNode* ANode, TdFeNacional& DFe);
  void LerXMLdocFiscalOutro(const TVexaXmlNode* ANode, TdocFiscalOutro& Doc);
  void LerXMLdocOutro(const TVexaXmlNode* ANode, TdocOutro& Doc);
  void LerXMLfornec(const TVexaXmlNode* ANode, Tfornec& Fornec);
  void LerXMLTributos(const TVexaXmlNode* ANode, Ttrib& Trib);
  void LerXMLgIBSCBS(const TVexaXmlNode* ANode, TgIBSCBS& GIBSCBS);
  void LerXMLgTribRegular(const TVexaXmlNode* ANode, TgTribRegular& GTribRegular);
  void LerXMLgDif(const TVexaXmlNode* ANode, TgDif& GDif);
  void LerXMLIBSCBSNFSe(const TVexaXmlNode* ANode, TIBSCBSNfse& IBSCBS);
  void LerXMLValoresIBSCBSNFSe(const TVexaXmlNode* ANode, TvaloresIBSCBS& Valores);
  void LerXMLUF(const TVexaXmlNode* ANode, TUF& UF);
  void LerXMLMun(const TVexaXmlNode* ANode, TMun& Mun);
  void LerXMLFed(const TVexaXmlNode* ANode, TFed& Fed);
  void LerXMLTotCIBS(const TVexaXmlNode* ANode, TtotCIBS& TotCIBS);
  void LerXMLgTribRegularNFSe(const TVexaXmlNode* ANode, TgTribRegularNFSe& GTribRegular);
  void LerXMLgTribCompraGov(const TVexaXmlNode* ANode, TgTribCompraGov& GTribCompraGov);
  void LerXMLTotgIBS(const TVexaXmlNode* ANode, TgIBS& GIBS);
  void LerXMLgIBSCredPres(const TVexaXmlNode* ANode, TgIBSCredPres& GIBSCredPres);
  void LerXMLTotgIBSUFTot(const TVexaXmlNode* ANode, TgIBSUFTot& GIBSUFTot);
  void LerXMLTotgIBSMunTot(const TVexaXmlNode* ANode, TgIBSMunTot& GIBSMunTot);
  void LerXMLTotgCBS(const TVexaXmlNode* ANode, TgCBS& GCBS);
  void LerXMLgCBSCredPres(const TVexaXmlNode* ANode, TgCBSCredPres& GCBSCredPres);

  // ---- IBS/CBS INI sections (the form TNFSeWClass::GerarINIIBSCBS writes). Without
  // the section IBSCBSDPS (IBSCBSNFSE) nothing of that side is read. Codes are read as
  // the XML reading reads them.
  void LerINIIBSCBS(const TMemIniFile& AINIRec, TIBSCBSDPS& IBSCBS);
  void LerINIgRefNFSe(const TMemIniFile& AINIRec, TgRefNFSeCollection& gRefNFSe);
  void LerINIDestinatario(const TMemIniFile& AINIRec, TDadosdaPessoa& Dest);
  void LerINIImovel(const TMemIniFile& AINIRec, TDadosimovel& Imovel);
  void LerINIIBSCBSValores(const TMemIniFile& AINIRec, Tvalorestrib& Valores);
  void LerINIDocumentos(const TMemIniFile& AINIRec, TgReeRepRes& GReeRepRes);
  void LerINITributacao(const TMemIniFile& AINIRec, Ttrib& Trib);
  void LerINIgIBSCBS(const TMemIniFile& AINIRec, TgIBSCBS& GIBSCBS);
  void LerINIgTribRegular(const TMemIniFile& AINIRec, TgTribRegular& GTribRegular);
  void LerINIgDif(const TMemIniFile& AINIRec, TgDif& GDif);
  void LerINIIBSCBSNFSe(const TMemIniFile& AINIRec, TIBSCBSNfse& IBSCBS);
  void LerINIIBSCBSValoresNFSe(const TMemIniFile& AINIRec, TvaloresIBSCBS& Valores);
  void LerINITotCIBS(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS);
  void LerINIgTribRegularNFSe(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS);
  void LerINIgTribCompraGov(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS);
  void LerINITotgIBS(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS);
  void LerINITotgCBS(const TMemIniFile& AINIRec, TtotCIBS& TotCIBS);

  // ---- Sections of the RPS INI reading, in the order LerIniRps reads them (also for
  // the families' own INI readers). Each reads only when its section exists.
  void LerIniIdentificacaoNFSe(const TMemIniFile& AINIRec);
  void LerIniIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerIniRpsSubstituido(const TMemIniFile& AINIRec);
  void LerIniNFSeSubstituicao(const TMemIniFile& AINIRec);
  void LerIniNFSeCancelamento(const TMemIniFile& AINIRec);
  void LerIniPrestador(const TMemIniFile& AINIRec);
  void LerIniTomador(const TMemIniFile& AINIRec);
  void LerIniIntermediario(const TMemIniFile& AINIRec);
  void LerIniTransportadora(const TMemIniFile& AINIRec);
  void LerIniConstrucaoCivil(const TMemIniFile& AINIRec);
  void LerIniServico(const TMemIniFile& AINIRec);
  void LerIniDeducoes(const TMemIniFile& AINIRec);
  void LerIniImpostos(const TMemIniFile& AINIRec);
  void LerIniDespesas(const TMemIniFile& AINIRec);
  void LerIniGenericos(const TMemIniFile& AINIRec);
  void LerIniEmails(const TMemIniFile& AINIRec);
  void LerIniQuartos(const TMemIniFile& AINIRec);
  // Each item with its DadosDeducao and DadosProssionalParceiro sections.
  void LerIniItens(const TMemIniFile& AINIRec);
  // The partner section "DadosProssionalParceiroNNN" of item Numero, when it exists.
  void LerIniDadosProfissionalParceiro(const TMemIniFile& AINIRec, TDadosProfissionalParceiro& Parceiro, int Numero);
  void LerIniComercioExterior(const TMemIniFile& AINIRec);
  void LerIniLocacaoSubLocacao(const TMemIniFile& AINIRec);
  void LerIniEvento(const TMemIniFile& AINIRec);
  void LerIniRodoviaria(const TMemIniFile& AINIRec);
  void LerIniInformacoesComplementares(const TMemIniFile& AINIRec);
  void LerIniValores(const TMemIniFile& AINIRec);
  void LerIniValoresNFSe(const TMemIniFile& AINIRec);
  void LerIniDocumentosDeducoes(const TMemIniFile& AINIRec);
  void LerIniTribMun(const TMemIniFile& AINIRec);
  void LerIniTribFederal(const TMemIniFile& AINIRec);
  void LerIniTotTrib(const TMemIniFile& AINIRec);
  void LerIniCondicaoPagamento(const TMemIniFile& AINIRec);
  void LerIniOrgaoGerador(const TMemIniFile& AINIRec);
  void LerIniParcelas(const TMemIniFile& AINIRec);
  // Prefixo + Numero zero-filled to Digitos (1: no filling); Numero must fit.
  static std::string NomeSecaoIni(std::string_view Prefixo, int Numero, int Digitos);

  // Texto with every occurrence of Quebra (a provider's line-break text) turned into CR LF;
  // an empty Quebra leaves it as it is.
  static std::string RestaurarQuebras(const std::string& Texto, const std::string& Quebra);

  // "99.99" from the digits (codes below 100 get subitem 01); codes longer than 5
  // characters unchanged. "7" gives "07.01", "" gives "00.01".
  static std::string NormatizarItemListaServico(std::string_view Codigo);
  // Codes up to 6 characters: first two characters + the rest as a 5-digit number.
  static std::string NormatizarCodigoMunicipio(std::string_view Codigo);
  // A fraction below 1 becomes a percentage.
  static double NormatizarAliquota(double Aliquota);

  // Description of a service-list code (the external plain-text table when the
  // provider's TabServicosExt is set, else the service list); '' when unknown.
  std::string ItemListaServicoDescricao(std::string_view Codigo);
  // The municipality's name from the catalogue (section = the code), its UF in xUF.
  std::string ObterNomeMunicipioUF(int ACodigoMunicipio, std::string& xUF) const;
  // "name/UF" of the municipality ACodigoMunicipio as the catalogue names it (the name
  // alone when it gives no UF); empty when the catalogue does not name it: a reader
  // writes no text the document does not state ("/" of nothing).
  std::string NomeMunicipioUFCatalogo(int ACodigoMunicipio) const;
  // The code of the municipality a document names by name and UF; 0 when the catalogue
  // does not know it.
  int ObterCodigoMunicipio(std::string_view ANome, std::string_view AUF) const;
  // The same for the municipality code the document states in AElemento (its digits).
  // A code the catalogue does not know gives an empty name and UF and an alert
  // (AlertarCodigo); the caller keeps the code as stated. An empty code, or a read
  // without catalogue, gives no alert.
  std::string NomeMunicipioLido(std::string_view AElemento, const std::string& ACodigo, std::string& xUF);

  // Item lists merged into the service description: sets DetalharServico of the
  // provider and adds one service item per listed item when the text holds a list.
  void VerificarSeConteudoEhLista(const std::string& aDiscriminacao);
  // The first balanced [..] or {..} group of the text; the whole text when none.
  static std::string ExtrairLista(const std::string& ADiscriminacao);
  // A JSON array of items; invalid JSON raises the JSON library's exception.
  void LerListaJson(const std::string& aDiscriminacao);
  // The tabulated form "{[[Descricao=...]...]]...}".
  void LerListaTabulada(const std::string& aDiscriminacao);
  // Loads the service list once (ApenasSeNaoLido) or again.
  void LerParamsTabIni(bool ApenasSeNaoLido);
  // Fills NFSe->Link from OutrasInformacoes or from the provider's link template.
  void LerCampoLink();
  std::string LerLinkURL();

protected:
  // Arquivo, made from ANo's text as received (DocumentoRecebido) when the read of ANo
  // (LerXmlDoNo) was handed the element alone.
  const std::string& TextoDoNo(const TVexaXmlNode& ANo);

  // Arquivo parsed into Document() (emptied first) for one read, which empties it again
  // when it ends, however it ends. vexa::Exception "Arquivo xml vazio." without a root;
  // a text that is not XML raises from the XML layer.
  class TDocumentoLido {
  public:
    explicit TDocumentoLido(TNFSeRClass& ALeitor);
    ~TDocumentoLido();
    TDocumentoLido(const TDocumentoLido&) = delete;
    TDocumentoLido& operator=(const TDocumentoLido&) = delete;
    const TVexaXmlNode* Raiz() const { return FRaiz; }

  private:
    TVexaXmlDocument& FDocumento;
    const TVexaXmlNode* FRaiz = nullptr;
  };

  // The NFS-e INI form; the base reads nothing and returns false.
  virtual bool LerIniNfse(TMemIniFile& AINIRec);
  // LerIni of a family with a short INI form of its own: loads the INI document
  // (CarregarIni) and reads it through LerIniNfse when "TipoXML" of IdentificacaoNFSe is
  // "NFSE" (exactly), else through LerIniRps, tpXML of the reader and of the invoice set
  // to that form first; true.
  bool LerIniFormaPropria();
  // The provider and the invoice, or EVexaNFSeException.
  IVexaNFSeXProvider& ProvedorIni() const;
  TNFSe& NFSeIni() const;
  // The current moment (Relogio, else the machine's clock).
  TDateTime Agora() const;
  // Texto with every occurrence of the provider's line-break text turned into CR LF.
  std::string RestaurarQuebras(const std::string& Texto) const;

  // The value of the code ATexto of element AElemento through AConverter (bool& ok,
  // text). A text the table does not hold gives ASeDesconhecido and an alert
  // (AlertarCodigo); an empty text the table does not hold (an absent element) gives
  // ASeDesconhecido without one.
  template <class E, class F>
  E LerCodigo(F&& AConverter, std::string_view AElemento, const std::string& ATexto, E ASeDesconhecido) {
    bool ok = false;
    const E v = AConverter(ok, std::string_view(ATexto));
    if (ok) return v;
    if (!ATexto.empty()) AlertarCodigo(AElemento, ATexto);
    return ASeDesconhecido;
  }
  // The same with the conversion's own value for a miss (its table's first value).
  template <class E>
  E LerCodigo(E (*AConverter)(bool&, std::string_view), std::string_view AElemento, const std::string& ATexto) {
    bool ok = false;
    const E v = AConverter(ok, ATexto);
    if (!ok && !ATexto.empty()) AlertarCodigo(AElemento, ATexto);
    return v;
  }
  // The same over an array-style table (exact match, row i holds ordinal i).
  template <class E, size_t N>
  E LerCodigo(const std::array<std::string_view, N>& ATabela, std::string_view AElemento, const std::string& ATexto,
              E ASeDesconhecido) {
    return LerCodigo(
        [&ATabela](bool& ok, std::string_view s) { return StrToEnumeradoArray<E>(ok, s, ATabela); }, AElemento,
        ATexto, ASeDesconhecido);
  }

private:
  // Records the alert "Valor ilegível em <AElemento>/<Nome>: \"<ATexto>\" (<ALido>)".
  void AlertarValor(std::string AElemento, std::string_view Nome, const std::string& ATexto, const std::string& ALido,
                    bool ALidoComoZero);
  // The codes of the DPS group's head (finNFSe to indDest) from ATexto(name).
  void LerCodigosIBSCBS(const std::function<std::string(std::string_view)>& ATexto, TIBSCBSDPS& IBSCBS);
  // A situation code: its value, or cstNenhum with the text kept in AOutro and an alert.
  void LerCSTIBSCBS(std::string_view AElemento, const std::string& ATexto, TCSTIBSCBS& ACST, std::string& AOutro);
  TNaoNIF LerNaoNIF(const std::string& ATexto);

  IVexaNFSeXProviderPtr FProvider;
  std::string FpQuebradeLinha;
  // The alerts of unreadable amounts not yet naming their NFS-e: the line of
  // ListaDeAlertas, where in it the NFS-e goes, the element and the child read, and
  // whether the amount was then taken from elsewhere.
  struct TValorIlegivel {
    size_t Linha, Posicao;
    std::string Elemento, Nome;
    // The text, and whether the alert says it read as 0.
    std::string Texto;
    bool LidoComoZero;
    bool Tomado = false;
  };
  std::vector<TValorIlegivel> FValoresIlegiveis;
  std::shared_ptr<const TTabServicos> FTabServicos;
  bool FTabLida = false;
};

// Whether ADescricao is the alert a reader records for an amount of the NFS-e ANumero that
// its child ANome (local name, "ValorServicos") states in a text that is no number
// (TNFSeRClass::AlertarValorTomado), whatever the invoice then holds in its place.
bool AlertaDeValorIlegivel(std::string_view ADescricao, std::string_view ANome, std::string_view ANumero);
// Whether ADescricao is the alert of an amount a reader computed for want of it in the
// document (TNFSeRClass::AlertarValorCalculado).
bool AlertaDeValorCalculado(std::string_view ADescricao);

}  // namespace vexa

// Base of every provider family's RPS writer. A provider makes one writer per
// generation, sets NFSe and the context fields, runs GerarXml and drops the writer.
// The base gives the families what every layout needs: defaults driven by the
// provider's Params, the writer options, the merging of several service items into
// one description (plain, tabulated or JSON), the formats of service-list codes and
// rates, the RPS and declaration identifiers and the CNPJ/CPF elements.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXClass.Fwd.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaXmlWriter.hpp"

namespace vexa {

class TCatalogoIni;
using TCatalogoNFSe = TCatalogoIni;
class TMemIniFile;
namespace platform {
class IVexaClock;
}

// The options of the RPS writers: the XML writer's plus the layout switches below,
// which only the family writers read. A family whose writer declares the maxima of its
// layout's official schema sets TamanhoExcedido to teErro: a longer value is then an
// error of the writer (ListaDeErros), and the provider refuses the invoice before
// anything is signed or sent (elsewhere the maxima are hints, and a longer value is an
// alert). A layout that cuts a long field writes it with AddNodeCortado.
class TXmlWriterOptions : public TVexaXmlWriterOptions {
public:
  bool AjustarTagNro = true;
  bool NormatizarMunicipios = false;
  TVexaTagAssinatura GerarTagAssinatura = taSempre;
  std::string PathArquivoMunicipios;
  bool ValidarInscricoes = false;
  bool ValidarListaServicos = false;
};

// The municipality's name in the catalogue (section = the code in decimal, key
// "Nome"), its UF (key "UF") in xUF; '' for what is missing or without a catalogue.
std::string ObterNomeMunicipioCatalogo(const TCatalogoNFSe* ACatalogo, int ACodigoMunicipio, std::string& xUF);
// The other way: the code of the municipality named ANome in the state AUF (names
// compared without regard to case and accents); 0 when the catalogue has none (or
// there is no catalogue).
int ObterCodigoMunicipioCatalogo(const TCatalogoNFSe* ACatalogo, std::string_view ANome, std::string_view AUF);

class TNFSeWClass : public TVexaXmlWriter {
public:
  // Keeps the provider and applies the base Configuracao. A family's own
  // Configuracao runs after construction: build family writers with Criar<T>.
  explicit TNFSeWClass(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeWClass() override;

  // Constructs a family writer for AOwner and runs its Configuracao.
  template <class T>
  static std::unique_ptr<T> Criar(IVexaNFSeXProviderPtr AOwner) {
    auto w = std::make_unique<T>(std::move(AOwner));
    w->Configuracao();
    return w;
  }

  // ---- Context filled by the provider
  TNFSe* NFSe = nullptr;  // not owned
  TVersaoNFSe VersaoNFSe = ve100;
  TVexaTipoAmbiente Ambiente = taProducao;
  int CodMunEmit = 0;
  std::string Usuario;
  std::string Senha;
  std::string ChaveAcesso;
  std::string ChaveAutoriz;
  std::string FraseSecreta;
  // The local names of the elements AddNodeCredencial wrote: the places of the document
  // that carry a credential (masked in every saved or stored copy of it).
  std::vector<std::string> ElementosCredenciais;
  std::string CNPJPrefeitura;
  TnfseProvedor Provedor = proNenhum;
  TVexaTipoCampo FormatoEmissao = tcDatHor;
  TVexaTipoCampo FormatoCompetencia = tcDatHor;
  TFormatoItemListaServico FormatoItemListaServico = filsComFormatacao;
  TFormatoDiscriminacao FormatoDiscriminacao = fdNenhum;
  TVexaTipoCampo FormatoAliq = tcDe4;
  bool DivAliq100 = false;
  int NrMinExigISS = 1;
  int NrMaxExigISS = 1;
  int NrOcorrItemListaServico = 1;
  bool GerarIDRps = false;
  bool GerarNSRps = true;
  const TCatalogoNFSe* IniParams = nullptr;  // the municipality catalogue, not owned
  int NrOcorrtpOper = 0;
  int NrOcorrindDest = 1;
  bool GerarDest = true;
  bool GerargReeRepRes = true;
  // The component's marker of a line break inside the invoice's texts
  // (WebServices.QuebradeLinha, set by the provider with the other context). A line
  // break is written as the family's break text (the options' QuebraLinha), the text its
  // reader turns back into a line break; TrocarQuebraDeLinha writes the marker so too.
  // ";" until the provider gives the component's.
  std::string MarcaQuebraDeLinha = ";";
  // Lines of layouts that are not XML.
  std::vector<std::string> ConteudoTxtLinhas;

  const IVexaNFSeXProviderPtr& FPAOwner() const { return FProvider; }
  // The writer's options. Families that override CreateOptions must give a
  // TXmlWriterOptions (or a descendant).
  TXmlWriterOptions& Opcoes();

  std::unique_ptr<TVexaXmlWriterOptions> CreateOptions() override;
  // Raises EVexaNFSeException "<class>.GerarXml, não implementado" unless overridden.
  bool GerarXml() override;
  // Base defaults driven by the provider's Params; families call it first.
  virtual void Configuracao();
  // NFSe->InfID.ID := "Rps_" / "Dec_" + the digits of the RPS number + the series.
  virtual void DefinirIDRps();
  virtual void DefinirIDDeclaracao();
  // "Cnpj" with the digits of CNPJ (exactly 14, required).
  virtual std::unique_ptr<TVexaXmlNode> GerarCNPJ(std::string_view CNPJ);
  // "CpfCnpj" holding "Cnpj" (more than 11 digits) or "Cpf".
  virtual std::unique_ptr<TVexaXmlNode> GerarCPFCNPJ(std::string_view CPFCNPJ);
  // A credential of the issuer (a password, an access or authorisation key) as the text
  // element TAG: trimmed, otherwise as stated - never through the text filter, which
  // would take its accents off or join its blanks and send the service another one. The
  // rules of AddNode (tcStr) hold; the alerts and errors they record never repeat it
  // (masked as MascararSegredos masks it). TAG joins ElementosCredenciais.
  std::unique_ptr<TVexaXmlNode> AddNodeCredencial(std::string_view ID, std::string_view TAG, int16_t min,
                                                  int16_t max, int16_t ocorrencias, const std::string& AValor,
                                                  std::string_view Descricao = "");

  // The lines of ConteudoTxtLinhas joined with CR LF.
  std::string ConteudoTxt() const;
  // The start of a writer whose document is text (ConteudoTxtLinhas): Configuracao, then
  // NFSe required (else EVexaNFSeException "<AClasse>.GerarXml: NFSe não informada"),
  // then the alerts, the XML document and the lines emptied.
  void IniciarTexto(std::string_view AClasse);

  // Merges every service item into the single-service fields of NFSe->Servico
  // (codes and rates of the last item, sums of the values, one description).
  void ConsolidarVariosItensServicosEmUmSo();
  // One item in the tabulated form "[[Descricao=...]...[DescontoIncondicionado=...]]".
  std::string GerarTabulado(std::string_view xDescricao, std::string_view xCodigoItem, double aQuantidade,
                            double aValorUnitario, double aValorServico, double aBaseCalculo, double aAliquota,
                            double aDescontoIncondicionado);
  // One item as a JSON object, built with the JSON library (texts are escaped).
  std::string GerarJson(std::string_view xDescricao, std::string_view xCodigoItem, double aQuantidade,
                        double aValorUnitario, double aValorServico, double aBaseCalculo, double aAliquota);

  // A service-list code in one of the five formats (see the source for the table).
  static std::string FormatarItemServico(std::string_view Codigo, TFormatoItemListaServico Formato);
  // "99.99" from the code's digits (codes longer than 5 characters unchanged).
  static std::string NormatizarItemServico(std::string_view Codigo);
  // A fraction below 1 becomes a percentage; then divided by 100 when DivPor100.
  static double NormatizarAliquota(double Aliquota, bool DivPor100 = false);

  // The municipality's name from the catalogue (section = the code), its UF in xUF.
  std::string ObterNomeMunicipioUF(int ACodigoMunicipio, std::string& xUF) const;
  // The digits of NFSe->InfID.ID + ".xml".
  std::string ObterNomeArquivo() override;

  // ---- RPS INI form
  // Clock of the "current moment" that the INI form writes for missing dates;
  // nullptr: the machine's clock. Not owned.
  platform::IVexaClock* Relogio = nullptr;
  // The invoice's INI text. The base gives GerarIniRps; families with an INI form of
  // their own override it.
  virtual std::string GerarIni();
  // The RPS INI text of NFSe: one section per part of the invoice, numbered sections
  // per list element, keys in a fixed order. Amounts, dates and times are written in
  // the library's fixed Brazilian profile (1500,5; 31/12/2024; 31/12/2024 14:05:09),
  // never in the machine's locale. A line break inside any text value becomes the
  // provider's line-break text, so a value never spans two lines. Lines end with CR
  // LF and the text has no empty line. A list with more elements than its section
  // numbering holds (999 for three digits, 99 instalments, 9 e-mail addresses or
  // generic fields) raises EVexaNFSeException and gives no text. Raises
  // EVexaNFSeException "Nenhum provedor selecionado" without a provider and
  // "Nenhuma NFS-e informada" without an invoice.
  std::string GerarIniRps();

  // ---- IBS/CBS group of the DPS in XML (layouts that carry it place the element).
  // Whether an invoice carries the group, for every layout that writes it: its
  // classification (CST or cClassTrib), its operation indicator (cIndOp), a recipient
  // (dest.xNome; counted only ComDestinatario, where the layout writes the recipient,
  // GerarDest), a property (imovel: cCIB, CEP or foreign postal code) or a reimbursement
  // document (gReeRepRes; counted only ComDocumentos, where the layout writes them,
  // GerargReeRepRes).
  static bool TemIBSCBS(const TIBSCBSDPS& IBSCBS, bool ComDestinatario = true, bool ComDocumentos = true);
  // Alerts of the group go to ListaDeAlertas. The Ocorr / Gerar switches above
  // decide tpOper, indDest, dest and gReeRepRes.
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLIBSCBS(const TIBSCBSDPS& IBSCBS);
  // nullptr for an empty list; more than 99 items give the alert "BB02".
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLgRefNFSe(const TgRefNFSeCollection& gRefNFSe);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLDestinatario(const TDadosdaPessoa& Dest);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoDestinatario(const Tender& Ender);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoNacionalDestinatario(const TendNac& EndNac);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoExteriorDestinatario(const TendExt& EndExt);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLImovel(const TDadosimovel& Imovel);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoNacionalImovel(const TenderImovel& Ender);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoExteriorImovel(const TendExt& EndExt);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLIBSCBSValores(const Tvalorestrib& Valores);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLgReeRepRes(const TgReeRepRes& GReeRepRes);
  // One "documentos" element per document of the group GerarXMLgReeRepRes is
  // writing, else of NFSe->IBSCBS.valores.gReeRepRes.
  virtual std::vector<std::unique_ptr<TVexaXmlNode>> GerarXMLDocumentos();
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLdFeNacional(const TdFeNacional& DFe);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLdocFiscalOutro(const TdocFiscalOutro& Doc);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLdocOutro(const TdocOutro& Doc);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLfornec(const Tfornec& Fornec);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLTributos(const Ttrib& Trib);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLgIBSCBS(const TgIBSCBS& GIBSCBS);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLgTribRegular(const TgTribRegular& GTribRegular);
  virtual std::unique_ptr<TVexaXmlNode> GerarXMLgDif(const TgDif& GDif);

  // ---- IBS/CBS INI sections (layouts whose INI form carries them call these).
  // Every section is written each time, whatever the values; numbered sections
  // gRefNFSe01..99 and Documentos0001..9999 (a longer list raises EVexaNFSeException).
  // LSecao holds the section being written.
  std::string LSecao;
  void GerarINIIBSCBS(TMemIniFile& AINIRec, const TIBSCBSDPS& IBSCBS);
  void GerarINIgRefNFSe(TMemIniFile& AINIRec, const TgRefNFSeCollection& gRefNFSe);
  void GerarINIDestinatario(TMemIniFile& AINIRec, const TDadosdaPessoa& Dest);
  void GerarINIImovel(TMemIniFile& AINIRec, const TDadosimovel& Imovel);
  void GerarINIIBSCBSValores(TMemIniFile& AINIRec, const Tvalorestrib& Valores);
  void GerarINIDocumentos(TMemIniFile& AINIRec, const TgReeRepRes& GReeRepRes);
  void GerarINITributacao(TMemIniFile& AINIRec, const Ttrib& Trib);
  void GerarINIgIBSCBS(TMemIniFile& AINIRec, const TgIBSCBS& GIBSCBS);
  void GerarINIgTribRegular(TMemIniFile& AINIRec, const TgTribRegular& GTribRegular);
  void GerarINIgDif(TMemIniFile& AINIRec, const TgDif& GDif);
  void GerarINIIBSCBSNFSe(TMemIniFile& AINIRec, const TIBSCBSNfse& IBSCBS);
  void GerarINIIBSCBSValoresNFSe(TMemIniFile& AINIRec, const TvaloresIBSCBS& Valores);
  void GerarINITotCIBS(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS);
  void GerarINIgTribRegularNFSe(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS);
  void GerarINIgTribCompraGov(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS);
  void GerarINITotgIBS(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS);
  void GerarINITotgCBS(TMemIniFile& AINIRec, const TtotCIBS& TotCIBS);

  // ---- Building blocks of INI forms (also for the families' own INI writers)
  // Prefixo + Numero zero-filled to Digitos (1: no filling). Raises
  // EVexaNFSeException when Numero needs more digits than Digitos: the name would
  // repeat an earlier section.
  static std::string NomeSecaoIni(std::string_view Prefixo, int Numero, int Digitos);
  // Raises the same error when a list of Quantidade elements does not fit Digitos.
  static void VerificarTamanhoListaIni(std::string_view Prefixo, int Quantidade, int Digitos);
  // The value with every line break (CR LF, lone CR, lone LF) replaced by the
  // provider's line-break text: an INI value must stay on its line.
  std::string TextoIni(std::string_view Valor) const;
  // The INI object as text: lines joined with CR LF, no empty line.
  static std::string TextoDoIni(const TMemIniFile& AINIRec);
  // The current moment (Relogio, else the machine's clock).
  TDateTime Agora() const;

  // The sections of the RPS INI form, in the order GerarIniRps writes them. A section
  // with the parameter Sempre is written only when it holds something, unless Sempre
  // is true (the national form writes every section).
  void GerarIniIdentificacaoNFSe(TMemIniFile& AINIRec);
  void GerarIniIdentificacaoRps(TMemIniFile& AINIRec);
  void GerarIniRpsSubstituido(TMemIniFile& AINIRec);
  void GerarIniNFSeSubstituicao(TMemIniFile& AINIRec);
  void GerarIniNFSeCancelamento(TMemIniFile& AINIRec);
  void GerarIniPrestador(TMemIniFile& AINIRec);
  void GerarIniTomador(TMemIniFile& AINIRec);
  void GerarIniIntermediario(TMemIniFile& AINIRec);
  void GerarIniTransportadora(TMemIniFile& AINIRec);
  void GerarIniConstrucaoCivil(TMemIniFile& AINIRec);
  void GerarIniServico(TMemIniFile& AINIRec);
  void GerarIniDeducoes(TMemIniFile& AINIRec);
  void GerarIniQuartos(TMemIniFile& AINIRec);
  void GerarIniEmails(TMemIniFile& AINIRec);
  void GerarIniGenericos(TMemIniFile& AINIRec);
  void GerarIniImpostos(TMemIniFile& AINIRec);
  void GerarIniDespesas(TMemIniFile& AINIRec);
  void GerarIniItens(TMemIniFile& AINIRec);
  // The partner section "DadosProssionalParceiroNNN" (spelled so) of item Numero.
  void GerarIniDadosProfissionalParceiro(TMemIniFile& AINIRec, const TDadosProfissionalParceiro& Parceiro,
                                         int Numero);
  void GerarIniComercioExterior(TMemIniFile& AINIRec, bool Sempre = false);
  void GerarIniLocacaoSubLocacao(TMemIniFile& AINIRec, bool Sempre = false);
  void GerarIniEvento(TMemIniFile& AINIRec);
  void GerarIniRodoviaria(TMemIniFile& AINIRec);
  void GerarIniInformacoesComplementares(TMemIniFile& AINIRec, bool Sempre = false);
  void GerarIniValores(TMemIniFile& AINIRec);
  void GerarIniValoresNFSe(TMemIniFile& AINIRec);
  void GerarIniDocumentosDeducoes(TMemIniFile& AINIRec);
  void GerarIniTribMun(TMemIniFile& AINIRec, bool Sempre = false);
  void GerarIniTribFederal(TMemIniFile& AINIRec, bool Sempre = false);
  void GerarIniTotTrib(TMemIniFile& AINIRec);
  // "CondicaoPagamento" (when QtdParcela is above 0), "OrgaoGerador" and the instalments.
  void GerarIniCondicaoPagamento(TMemIniFile& AINIRec);
  // One section per instalment: Parcelas01, Parcelas02, ... (Parcela, DataVencimento,
  // Valor, Condicao); raises as NomeSecaoIni above 99.
  void GerarIniParcelas(TMemIniFile& AINIRec);

protected:
  // The provider's line-break text.
  std::string QuebraDeLinhaProvedor() const;
  // Texto with every MarcaQuebraDeLinha replaced by the provider's line-break text (the
  // writer's filter turns real line breaks into that text too).
  std::string TrocarQuebraDeLinha(const std::string& Texto);

  // ---- Parts shared by the party and address groups of the national layouts
  // "CNPJ" or "CPF" when CNPJCPF is given, else "NIF" when given, else "cNaoNIF".
  void AnexarIdentificacao(TVexaXmlNode& No, std::string_view CNPJCPF, std::string_view NIF, TNaoNIF cNaoNIF);
  // "xLgr", "nro", "xCpl" (when filled) and "xBairro".
  void AnexarLogradouro(TVexaXmlNode& No, std::string_view xLgr, std::string_view nro, std::string_view xCpl,
                        std::string_view xBairro);
  // "cEndPost", "xCidade" and "xEstProvReg" of an address abroad.
  void AnexarEnderecoExterior(TVexaXmlNode& No, std::string_view cEndPost, std::string_view xCidade,
                              std::string_view xEstProvReg);
  // The provider and the invoice, or EVexaNFSeException (see GerarIniRps).
  IVexaNFSeXProvider& ProvedorIni() const;
  TNFSe& NFSeIni() const;

private:
  IVexaNFSeXProviderPtr FProvider;
  // The group whose documents GerarXMLDocumentos writes (else the invoice's).
  const TgReeRepRes* FgReeRepResAtual = nullptr;
};

}  // namespace vexa

// RPS writer of the ABRASF national layout, version 2: the tree
//   Rps / InfDeclaracaoPrestacaoServico / (Rps, Competencia, Servico, Prestador,
//   Tomador, Intermediario, ConstrucaoCivil, flags and totals)
// of one invoice. Most version 2 families derive their writer from this class and only
// change, in their own Configuracao (after calling this one), the occurrence switches
// and flags below; others override single group writers or fill the empty hooks.
//
// Occurrence switches (the NrOcorr... members): -1 never writes the element, 0 writes
// it only when its value is not empty, 1 always writes it (an empty value gives an
// empty element and the alert "Nenhum valor informado").
//
// Every group writer returns its element, or nullptr when the group is not written;
// callers append the result unconditionally.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TEscritorIniABRASF;
struct TItemServicoCollectionItem;

// A list of detached elements returned by the list hooks, appended in order.
using TVexaXmlNodes = std::vector<std::unique_ptr<TVexaXmlNode>>;

class TNFSeW_ABRASFv2 : public TNFSeWClass {
public:
  // Applies this class's Configuracao; Criar<T> runs the family's own afterwards.
  explicit TNFSeW_ABRASFv2(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeW_ABRASFv2() override;

  // Writes the whole tree into Document (ListaDeAlertas cleared first); true.
  // Runs ConfiguracaoVersao first.
  bool GerarXml() override;
  // The base defaults, then the flags and occurrence switches of this layout.
  void Configuracao() override;
  // The settings the layout versions differ in, after the official schema of each;
  // GerarXml calls it first, the version being known only once the provider has filled
  // the writer:
  //   2.03: the foreign taker's NIF ("NifTomador"), an address of a foreign taker
  //         without "Uf" (the schema's states do not include "EX"), the intermediary's
  //         municipality, rates with two decimals;
  //   2.04: as 2.03, but a foreign taker's address as "EnderecoExterior", and the
  //         taker group named "TomadorServico";
  //   other versions: none of these.
  // GerarTagNifTomador, GerarEnderecoExterior, GerarUfExterior and
  // NrOcorrCodigoMunicInterm are set whatever Configuracao said; the taker group's name
  // and the rate format change only from this class's defaults ("Tomador", tcDe4), so
  // a family's own choice stands. A family whose servers differ otherwise overrides
  // this and changes what it needs after calling it.
  virtual void ConfiguracaoVersao();

  // ---- Flags and texts
  bool GerarTagRps = true;              // write the inner "Rps" (needs an RPS number)
  bool GerarIDDeclaracao = true;        // Id attribute on InfDeclaracaoPrestacaoServico
  bool GerarTagServicos = true;         // coded service fields after "Valores"
  bool GerarTagNifTomador = false;      // set by version in GerarXml
  bool GerarEnderecoExterior = false;   // set by version in GerarXml
  bool GerarUfExterior = true;          // "Uf" (EX) in a foreign taker's address; set by version
  std::string TagTomador = "Tomador";
  std::string TagIntermediario = "Intermediario";

  // ---- Occurrence switches (defaults of Configuracao)
  int NrOcorrID = -1;
  int NrOcorrCompetencia = 1;
  int NrOcorrSerieRPS = 1;
  int NrOcorrTipoRPS = 1;
  int NrOcorrIssRetido = 1;
  int NrOcorrDiscriminacao_1 = 1;
  int NrOcorrDiscriminacao_2 = -1;
  int NrOcorrCodigoMunic_1 = 1;
  int NrOcorrCodigoMunic_2 = -1;
  int NrOcorrExigibilidadeISS = 1;
  int NrOcorrOptanteSimplesNacional = 1;
  int NrOcorrIncentCultural = 1;

  int NrOcorrRespRetencao = 0;
  int NrOcorrCodigoCNAE = 0;
  int NrOcorrCodTribMun_1 = 0;
  int NrOcorrCodTribMun_2 = -1;
  int NrOcorrCodigoNBS = -1;
  int NrOcorrCodigoPaisServico = 0;
  int NrOcorrMunIncid = 0;
  int NrOcorrNumProcesso = 0;
  int NrOcorrInfAdicional = -1;
  int NrOcorrOutrasInformacoes_2 = -1;

  int NrOcorrBaseCalcCRS = -1;
  int NrOcorrIrrfInd = -1;
  int NrOcorrValorDeducoes = 0;
  int NrOcorrAliquotaPis = -1;
  int NrOcorrRetidoPis = -1;
  int NrOcorrValorPis = 0;
  int NrOcorrAliquotaCofins = -1;
  int NrOcorrRetidoCofins = -1;
  int NrOcorrValorCofins = 0;
  int NrOcorrAliquotaInss = -1;
  int NrOcorrRetidoInss = -1;
  int NrOcorrValorInss = 0;
  int NrOcorrAliquotaIr = -1;
  int NrOcorrRetidoIr = -1;
  int NrOcorrValorIr = 0;
  int NrOcorrAliquotaCsll = -1;
  int NrOcorrRetidoCsll = -1;
  int NrOcorrValorCsll = 0;
  int NrOcorrAliquotaCpp = -1;
  int NrOcorrRetidoCpp = -1;
  int NrOcorrValorCpp = -1;
  int NrOcorrOutrasRet = 0;
  int NrOcorrValTotTrib = -1;
  int NrOcorrValorIss = 0;
  int NrOcorrValorTTS = -1;
  int NrOcorrQuantDiarias = -1;
  int NrOcorrAliquota = 0;
  int NrOcorrDescIncond = 0;
  int NrOcorrDescCond = 0;
  // Read by families in their own group writers; nothing here uses it.
  int NrOcorrValorTotalRecebido = -1;

  int NrOcorrRazaoSocialPrest = -1;
  int NrOcorrToken = -1;
  int NrOcorrSenha = -1;
  int NrOcorrFraseSecreta = -1;

  int NrOcorrInscMunTomador = 0;
  int NrOcorrInscEstTomador_1 = -1;
  int NrOcorrInscEstTomador_2 = -1;
  int NrOcorrAtualizaTomador = -1;
  int NrOcorrTomadorExterior = -1;
  int NrOcorrEndereco = 0;
  int NrOcorrTipoLogradouro = -1;
  int NrOcorrLogradouro = -1;
  int NrOcorrComplTomador = 0;
  int NrOcorrUFTomador = 0;
  int NrOcorrCodigoPaisTomador = 0;
  int NrOcorrCepTomador = 0;
  int NrOcorrCepTomador_2 = -1;
  int NrOcorrFoneTomador = 0;
  int NrOcorrDDD = -1;
  int NrOcorrTipoTelefone = -1;
  int NrOcorrEmailTomador = 0;

  int NrOcorrInscEstInter = 0;
  int NrOcorrRazaoSocialInterm = 0;
  int NrOcorrCodigoMunicInterm = -1;  // set by version in GerarXml

  int NrOcorrRegimeEspecialTributacao = 0;
  int NrOcorrNaturezaOperacao = -1;
  int NrOcorrPercCargaTrib = -1;
  int NrOcorrValorCargaTrib = -1;
  int NrOcorrPercCargaTribMun = -1;
  int NrOcorrValorCargaTribMun = -1;
  int NrOcorrPercCargaTribEst = -1;
  int NrOcorrValorCargaTribEst = -1;
  int NrOcorrOutrasInformacoes = -1;
  int NrOcorrInformacoesComplemetares = -1;
  int NrOcorrTipoNota = -1;
  int NrOcorrSiglaUF = -1;
  int NrOcorrIdCidade = -1;
  int NrOcorrEspDoc = -1;
  int NrOcorrSerieTal = -1;
  int NrOcorrFormaPag = -1;
  int NrOcorrNumParcelas = -1;
  int NrOcorrProducao = -1;
  int NrOcorrDataPagamento = -1;

  // ---- Group writers, in document order
  // Namespace declared (without prefix) on InfDeclaracaoPrestacaoServico; '' for none.
  virtual std::string DefinirNameSpaceDeclaracao();
  virtual std::unique_ptr<TVexaXmlNode> GerarInfDeclaracaoPrestacaoServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarRps();
  virtual std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRPS();
  virtual std::unique_ptr<TVexaXmlNode> GerarRPSSubstituido();
  virtual std::unique_ptr<TVexaXmlNode> GerarServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarValores();
  virtual std::unique_ptr<TVexaXmlNode> GerarPrestador();
  virtual std::unique_ptr<TVexaXmlNode> GerarTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarIdentificacaoTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarEnderecoTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarContatoTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarIntermediarioServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarIdentificacaoIntermediarioServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarConstrucaoCivil();
  virtual std::unique_ptr<TVexaXmlNode> GerarStatus();
  virtual std::unique_ptr<TVexaXmlNode> GerarTipoRPS();
  // Hooks for the families: nothing (or an empty list) here.
  virtual std::unique_ptr<TVexaXmlNode> GerarListaServicos();
  virtual TVexaXmlNodes GerarServicos();
  virtual TVexaXmlNodes GerarItemValores(int Index);
  virtual std::unique_ptr<TVexaXmlNode> GerarValoresServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarListaItensServico();
  virtual TVexaXmlNodes GerarItemServico();
  // "EnderecoExterior": the country and "EnderecoCompletoExterior", the whole address
  // (street, number, complement, district, city, postal code: those filled, joined by
  // ", "); nothing when all of them are empty.
  virtual std::unique_ptr<TVexaXmlNode> GerarEnderecoExteriorTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarQuartos();
  virtual TVexaXmlNodes GerarQuarto();
  virtual std::unique_ptr<TVexaXmlNode> GerarCodigoPaisServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarCodigoPaisTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarCodigoPaisTomadorExterior();

  // ---- INI form (ABRASFv2.GravarXml.Ini.cpp)
  // The invoice as INI text: the sections below, in this order, each header right
  // after the previous section's last key (no empty line). Reads the invoice and the
  // provider's converters only; raises EVexaNFSeException without either.
  std::string GerarIni() override;
  // One operation per section; each sets FpSecao and writes its keys, or nothing when
  // its section does not apply. The empty ones are hooks for the families.
  virtual void GerarINISecaoIdentificacaoNFSe(TMemIniFile& AINIRec);
  virtual void GerarINISecaoIdentificacaoRps(TMemIniFile& AINIRec);
  virtual void GerarINISecaoRpsSubstituido(TMemIniFile& AINIRec);
  virtual void GerarINISecaoNFSeSubstituicao(TMemIniFile& AINIRec);
  virtual void GerarINISecaoNFSeCancelamento(TMemIniFile& AINIRec);
  virtual void GerarINISecaoPrestador(TMemIniFile& AINIRec);
  virtual void GerarINISecaoTomador(TMemIniFile& AINIRec);
  virtual void GerarINISecaoIntermediario(TMemIniFile& AINIRec);
  virtual void GerarINISecaoTransportadora(TMemIniFile& AINIRec);
  virtual void GerarINISecaoConstrucaoCivil(TMemIniFile& AINIRec);
  virtual void GerarINISecaoServico(TMemIniFile& AINIRec);
  virtual void GerarINISecaoServicos(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDeducoes(TMemIniFile& AINIRec);
  virtual void GerarINISecaoQuartos(TMemIniFile& AINIRec);
  virtual void GerarINISecaoEmail(TMemIniFile& AINIRec);
  virtual void GerarINISecaoGenericos(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDespesas(TMemIniFile& AINIRec);
  // Itens001, Itens002, ... one per service item, each followed by the two item hooks
  // (DadosDeducao also given the item).
  virtual void GerarINISecaoItens(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDadosDeducao(TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item);
  virtual void GerarINISecaoDadosProssionalParceiro(TMemIniFile& AINIRec, int Indice);
  virtual void GerarINISecaoItemValores(TMemIniFile& AINIRec);
  virtual void GerarINISecaoComercioExterior(TMemIniFile& AINIRec);
  virtual void GerarINISecaoLocacaoSubLocacao(TMemIniFile& AINIRec);
  virtual void GerarINISecaoEvento(TMemIniFile& AINIRec);
  virtual void GerarINISecaoRodoviaria(TMemIniFile& AINIRec);
  virtual void GerarINISecaoInformacoesComplementares(TMemIniFile& AINIRec);
  virtual void GerarINISecaoValores(TMemIniFile& AINIRec);
  virtual void GerarINISecaoValoresNFSe(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDocumentosDeducoes(TMemIniFile& AINIRec);
  // Not called by GerarIni: left to the families that write deduction documents.
  virtual void GerarINISecaoDocumentosDeducoesFornecedor(TMemIniFile& AINIRec, int Indice);
  virtual void GerarINISecaotribMun(TMemIniFile& AINIRec);
  virtual void GerarINISecaotribFederal(TMemIniFile& AINIRec);
  virtual void GerarINISecaototTrib(TMemIniFile& AINIRec);
  virtual void GerarINISecaoCondicaoPagamento(TMemIniFile& AINIRec);
  virtual void GerarINISecaoOrgaoGerador(TMemIniFile& AINIRec);
  virtual void GerarINISecaoParcelas(TMemIniFile& AINIRec);

  // ---- Switches the families set together
  // The five federal retention values (ValorPis, ValorCofins, ValorInss, ValorIr,
  // ValorCsll) written by the occurrence switch AOcorrencia.
  void OcorrenciaRetencoesFederais(int AOcorrencia);

protected:
  // Whether the taker is abroad (its state is "EX").
  bool EhTomadorExterior() const;
  // The INI section being written.
  std::string FpSecao;

private:
  TEscritorIniABRASF EscritorIni(TMemIniFile& AINIRec);
};

}  // namespace vexa

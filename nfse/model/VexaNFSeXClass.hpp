// The NFS-e document: one TNFSe tree per invoice, from the RPS that is sent to the
// NFS-e that the municipality returns.
//
// The tree is plain data. Every part is a value member created with its holder and
// destroyed with it; nothing is ever replaced while the document lives, so a reference
// to a part stays valid as long as the document does. Members start zero-filled (empty
// text, 0, date 0, first enumerator) unless a default is written beside them; several
// first enumerators are not neutral (TnfseSimNao starts at snSim, TnfseSituacaoTributaria
// at stRetencao). The model checks nothing and computes nothing.
//
// Lists own their items: New/Add create, append and give an item; Items(i) reads the
// item at a 0-based index; SetItems(i, item) puts another item there and destroys the one
// it replaces; an index outside 0 .. Count()-1 raises EListError and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"

namespace vexa {

// ===========================================================================
// Lists of the document

// An owning list of document items with typed creation and access.
template <class T>
class TVexaDocCollection : public TVexaObjectList<T> {
public:
  using ItemType = T;

  TVexaDocCollection() : TVexaObjectList<T>(true) {}

  // Creates an item, appends it and gives it; the list owns it.
  T* New() {
    auto item = std::make_unique<T>();
    T* p = item.get();
    TVexaObjectList<T>::Add(p);
    item.release();
    return p;
  }
  // Same as New.
  T* Add() { return New(); }

  T* Items(int Index) const { return this->GetItem(Index); }
  // Puts Item at Index; the item that stood there is destroyed. On a bad index the
  // given item is destroyed and EListError raised.
  void SetItems(int Index, std::unique_ptr<T> Item) {
    this->SetItem(Index, Item.get());
    Item.release();
  }

  // Moves every item of Source to the end of this list, in order; Source ends empty.
  // Each item stays owned by exactly one list.
  void TakeItems(TVexaDocCollection& Source) {
    if (&Source == this) return;
    while (Source.Count() > 0) TVexaObjectList<T>::Add(Source.Extract(0));
  }
  // Empties this list (destroying its items) and takes over the items of Source.
  void ReplaceWith(TVexaDocCollection& Source) {
    if (&Source == this) return;
    this->Clear();
    TakeItems(Source);
  }
};

// ===========================================================================
// Parties

// Identification of a party. Cnpj is a second name for CpfCnpj.
struct TIdentificacao {
  std::string CpfCnpj;
  std::string InscricaoMunicipal;
  std::string InscricaoEstadual;
  std::string DocEstrangeiro;
  TTipoPessoa Tipo = tpPFNaoIdentificada;
  std::string Nif;
  std::string CAEPF;
  TNaoNIF cNaoNIF = tnnNaoInformado;

  const std::string& Cnpj() const { return CpfCnpj; }
  void SetCnpj(std::string_view Value) { CpfCnpj = Value; }
  // Whether the party is a person, as its document states it: a CPF (11 digits) is a
  // person's, a CNPJ (14) a company's; a party abroad (tpPJforaPais), or one whose
  // document states neither, is what Tipo says (tpPF a person).
  bool PessoaFisica() const;
  // The party's kind among the five, as its document states it: a CPF (11 digits) makes
  // an identified person (tpPF) whatever Tipo says, a CNPJ (14) a company - Tipo's when
  // Tipo names one, else of the municipality when ADoMunicipio, from outside it when not.
  // A party abroad (tpPJforaPais), or one whose document states neither, is Tipo.
  TTipoPessoa TipoPeloDocumento(bool ADoMunicipio) const;
};

// Postal address. The municipality is a text code ("9999999" abroad), the country a
// number in the Central Bank numbering (1058 is Brazil); UF "EX" marks an address abroad.
struct TEndereco {
  TnfseSimNaoOpc EnderecoInformado = snoSim;
  std::string TipoLogradouro;
  std::string Endereco;
  std::string Numero;
  std::string Complemento;
  std::string TipoBairro;
  std::string Bairro;
  std::string CodigoMunicipio;
  std::string UF;
  std::string CEP;
  std::string xMunicipio;
  int CodigoPais = 0;
  std::string xPais;
  std::string PontoReferencia;
};

struct TContato {
  std::string Telefone;
  std::string Email;
  std::string DDD;
  std::string TipoTelefone;
  std::string xSite;
};

struct TDadosPrestador {
  TIdentificacao IdentificacaoPrestador;
  std::string RazaoSocial;
  std::string NomeFantasia;
  TEndereco Endereco;
  TContato Contato;
  int cUF = 0;  // IBGE code of the state
  std::string crc;
  std::string crc_estado;
  double ValorReceitaBruta = 0;
  std::string Anexo;
  TDateTime DataInicioAtividade = 0;
};

struct TDadosTomador {
  TIdentificacao IdentificacaoTomador;
  std::string RazaoSocial;
  std::string NomeFantasia;
  TEndereco Endereco;
  TContato Contato;
  TnfseSimNao AtualizaTomador = snSim;
  TnfseSimNao TomadorExterior = snNao;
};

struct TDadosIntermediario {
  TIdentificacao Identificacao;
  std::string RazaoSocial;
  TnfseSituacaoTributaria IssRetido = stRetencao;  // unlike Servico.Valores.IssRetido
  TEndereco Endereco;
  TContato Contato;
  std::string CodigoMunicipio;
};

// Supplier named by a deduction document of the national layout.
struct TInfoPessoa {
  TIdentificacao Identificacao;
  std::string RazaoSocial;
  TEndereco Endereco;
  TContato Contato;
};

// Partner professional who shares in one service item (identification only).
struct TDadosProfissionalParceiro {
  TIdentificacao IdentificacaoParceiro;
  std::string RazaoSocial;
  double PercentualProfissionalParceiro = 0;
};

// ===========================================================================
// National tax groups of the service values and the IBS/CBS group of the DPS

struct TtribMun {
  TtribISSQN tribISSQN = tiNenhum;  // not stated
  int cPaisResult = 0;  // Central Bank country code
  TtpBM tpBM = tbNenhum;  // not stated
  std::string nBM;
  double vRedBCBM = 0;
  double pRedBCBM = 0;
  TtpSusp tpSusp = tsNenhum;
  std::string nProcesso;
  TtpImunidade tpImunidade = timNenhum;
  double pAliq = 0;
  TtpRetISSQN tpRetISSQN = trNaoInformado;  // not stated
};

struct TtribFed {
  TCST CST = cst00;
  double vBCPisCofins = 0;
  double pAliqPis = 0;
  double pAliqCofins = 0;
  double vPis = 0;
  double vCofins = 0;
  // Not stated until the caller states it: the element is optional, and a default of
  // "withheld" would declare a withholding nobody declared.
  TtpRetPisCofins tpRetPisCofins = trpcNenhum;
  double vRetCP = 0;
  double vRetIRRF = 0;
  double vRetCSLL = 0;
};

struct TtotTrib {
  double vTotTribFed = 0;
  double vTotTribEst = 0;
  double vTotTribMun = 0;
  double pTotTribFed = 0;
  double pTotTribEst = 0;
  double pTotTribMun = 0;
  TindTotTrib indTotTrib = indNao;
  double pTotTribSN = 0;
};

struct TgRefNFSeCollectionItem {
  std::string refNFSe;
};
class TgRefNFSeCollection : public TVexaDocCollection<TgRefNFSeCollectionItem> {};

struct TendNac {
  int cMun = 0;
  std::string CEP;
};

struct TendExt {
  int cPais = 0;  // Central Bank country code
  std::string cEndPost;
  std::string xCidade;
  std::string xEstProvReg;
};

struct Tender {
  TendNac endNac;
  TendExt endExt;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
};

// Recipient of the operation ("dest"); not the issuer record TDadosPessoa.
struct TDadosdaPessoa {
  std::string CNPJCPF;
  std::string NIF;
  TNaoNIF cNaoNIF = tnnNaoInformado;
  std::string xNome;
  Tender ender;
  std::string fone;
  std::string email;
};

struct TenderImovel {
  std::string CEP;
  TendExt endExt;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
};

struct TDadosimovel {
  std::string inscImobFisc;
  std::string cCIB;
  TenderImovel ender;
};

struct TdFeNacional {
  TtipoChaveDFe tipoChaveDFe = tcNaoInformado;  // not stated
  std::string xtipoChaveDFe;
  std::string ChaveDFe;
};

struct TdocFiscalOutro {
  int cMunDocFiscal = 0;
  std::string nDocFiscal;
  std::string xDocFiscal;
};

struct TdocOutro {
  std::string nDoc;
  std::string xDoc;
};

struct Tfornec {
  std::string CNPJCPF;
  std::string NIF;
  TNaoNIF cNaoNIF = tnnNaoInformado;
  std::string xNome;
};

struct TdocumentosCollectionItem {
  TdFeNacional dFeNacional;
  TdocFiscalOutro docFiscalOutro;
  TdocOutro docOutro;
  Tfornec fornec;
  TDateTime dtEmiDoc = 0;
  TDateTime dtCompDoc = 0;
  TtpReeRepRes tpReeRepRes = trrrNenhum;  // not stated
  std::string xTpReeRepRes;
  double vlrReeRepRes = 0;
};
class TdocumentosCollection : public TVexaDocCollection<TdocumentosCollectionItem> {};

struct TgReeRepRes {
  TdocumentosCollection documentos;
  // Takes over the items of Value in place of the ones held (those are destroyed).
  void Setdocumentos(TdocumentosCollection& Value) { documentos.ReplaceWith(Value); }
};

struct TgTribRegular {
  TCSTIBSCBS CSTReg = cstNenhum;
  // A situation code outside TCSTIBSCBS as a document stated it (CSTReg is cstNenhum
  // then); written in place of CSTReg.
  std::string CSTRegOutro;
  std::string cClassTribReg;
};

struct TgDif {
  double pDifUF = 0;
  double pDifMun = 0;
  double pDifCBS = 0;
};

struct TgIBSCBS {
  TCSTIBSCBS CST = cstNenhum;
  // A situation code outside TCSTIBSCBS as a document stated it (CST is cstNenhum
  // then); written in place of CST.
  std::string CSTOutro;
  std::string cClassTrib;
  TcCredPres cCredPres = cpNenhum;
  TgTribRegular gTribRegular;
  TgDif gDif;
};

struct Ttrib {
  TgIBSCBS gIBSCBS;
};

struct Tvalorestrib {
  TgReeRepRes gReeRepRes;
  Ttrib trib;
};

struct TIBSCBSDPS {
  TfinNFSe finNFSe = fnfsRegular;
  // Not stated until the caller states it: the element is optional, and a default of
  // "yes" would declare a final-consumer operation nobody declared.
  TindFinal indFinal = ifNenhum;
  std::string cIndOp;
  TtpOperGov tpOper = togNenhum;
  TgRefNFSeCollection gRefNFSe;
  TtpEnteGov tpEnteGov = tcgNenhum;
  TindDest indDest = idTomadorAdquirenteDestinatarioIguais;
  TDadosdaPessoa dest;
  TDadosimovel imovel;
  Tvalorestrib valores;

  // Takes over the items of Value in place of the ones held (those are destroyed).
  void SetgRefNFSe(TgRefNFSeCollection& Value) { gRefNFSe.ReplaceWith(Value); }
};

// ===========================================================================
// Values, deductions and tax totals

struct TNFSeMun {
  std::string cMunNFSeMun;
  std::string nNFSeMun;
  std::string cVerifNFSeMun;
};

struct TNFNFS {
  std::string nNFS;
  std::string modNFS;
  std::string serieNFS;
};

// One document that supports a deduction or reduction (national layout).
struct TDocDeducaoCollectionItem {
  std::string chNFSe;
  std::string chNFe;
  TNFSeMun NFSeMun;
  TNFNFS NFNFS;
  std::string nDocFisc;
  std::string nDoc;
  TtpDedRed tpDedRed = drNenhum;  // not stated
  std::string xDescOutDed;
  TDateTime dtEmiDoc = 0;
  double vDedutivelRedutivel = 0;
  double vDeducaoReducao = 0;
  TInfoPessoa fornec;
};
class TDocDeducaoCollection : public TVexaDocCollection<TDocDeducaoCollectionItem> {};

struct TDeducaoCollectionItem {
  TDeducaoPor DeducaoPor = dpNenhum;
  TTipoDeducao TipoDeducao = tdNenhum;
  std::string CpfCnpjReferencia;
  std::string NumeroNFReferencia;
  double ValorTotalReferencia = 0;
  double PercentualDeduzir = 0;
  double ValorDeduzir = 0;
};
class TDeducaoCollection : public TVexaDocCollection<TDeducaoCollectionItem> {};

// Deduction of one service item; TipoDeducao = tdNenhum means none.
struct TDadosDeducao {
  TTipoDeducao TipoDeducao = tdNenhum;
  std::string CpfCnpj;
  std::string NumeroNotaFiscalReferencia;
  double ValorTotalNotaFiscal = 0;
  double PercentualADeduzir = 0;
  double ValorADeduzir = 0;
};

// Amounts of the service. Amounts in reais, rates in percent (5 means 5 %).
// IssRetido starts at stRetencao here; the service sets its own to stNormal.
struct TValores {
  double ValorServicos = 0;
  double ValorDeducoes = 0;
  double ValorPis = 0;
  double ValorCofins = 0;
  double ValorInss = 0;
  double ValorIr = 0;
  double ValorCsll = 0;
  double ValorCpp = 0;
  TnfseSituacaoTributaria IssRetido = stRetencao;
  double ValorIss = 0;
  double OutrasRetencoes = 0;
  double BaseCalculo = 0;
  double Aliquota = 0;
  double AliquotaSN = 0;
  double AliquotaPis = 0;
  double AliquotaCofins = 0;
  double AliquotaInss = 0;
  double AliquotaIr = 0;
  double AliquotaCsll = 0;
  double AliquotaCpp = 0;
  double OutrosDescontos = 0;
  double ValorLiquidoNfse = 0;
  double ValorIssRetido = 0;
  double DescontoCondicionado = 0;
  double DescontoIncondicionado = 0;
  std::string JustificativaDeducao;
  std::string dsImpostos;
  double valorOutrasRetencoes = 0;  // independent of OutrasRetencoes
  std::string DescricaoOutrasRetencoes;
  double ValorRepasse = 0;
  double ValorDespesasNaoTributaveis = 0;
  double ValorTotalRecebido = 0;
  double ValorTotalTributos = 0;
  double IrrfIndenizacao = 0;
  TnfseSimNao RetidoPis = snSim;
  TnfseSimNao RetidoCofins = snSim;
  TnfseSimNao RetidoInss = snSim;
  TnfseSimNao RetidoIr = snSim;
  TnfseSimNao RetidoCsll = snSim;
  TnfseSimNao RetidoCpp = snSim;
  double QtdeDiaria = 0;
  double ValorTaxaTurismo = 0;
  double ValorRecebido = 0;
  double AliquotaDeducoes = 0;
  TDocDeducaoCollection DocDeducao;
  TtribMun tribMun;
  TtribFed tribFed;
  TtotTrib totTrib;
  TTipoDeducao TipoDeducao = tdNenhum;
  double RetencoesFederais = 0;
  double ValorTotalNotaFiscal = 0;
  double totalAproxTrib = 0;

  // Takes over the items of Value in place of the ones held (those are destroyed).
  void SetDocDeducao(TDocDeducaoCollection& Value) { DocDeducao.ReplaceWith(Value); }
};

// Values that the tax authority computed for an issued NFS-e.
struct TValoresNfse {
  double BaseCalculo = 0;
  double Aliquota = 0;
  double ValorIss = 0;
  double ValorLiquidoNfse = 0;
  double vCalcDR = 0;
  std::string tpBM;  // text here, an enumeration in TtribMun
  double vCalcBM = 0;
  double vTotalRet = 0;
};

// ===========================================================================
// Service and service items

struct TItemServicoCollectionItem {
  std::string CodServ;
  std::string CodLCServ;
  std::string ItemListaServico;
  std::string xItemListaServico;
  std::string Descricao;
  std::string Unidade = "UN";
  TUnidade TipoUnidade = tuHora;
  double Quantidade = 0;
  double ValorUnitario = 0;
  double ValorTotal = 0;
  double BaseCalculo = 0;
  double ValorDeducoes = 0;
  std::string xJustDeducao;
  double DescontoCondicionado = 0;
  double DescontoIncondicionado = 0;
  double QtdeDiaria = 0;
  double ValorTaxaTurismo = 0;
  double AliqReducao = 0;
  double ValorReducao = 0;
  double Aliquota = 0;
  double ValorISS = 0;
  double ValorISSRetido = 0;
  double ValorPisRetido = 0;
  double ValorCofinsRetido = 0;
  double ValorInssRetido = 0;
  double ValorIrRetido = 0;
  double ValorCsllRetido = 0;
  double ValorCppRetido = 0;
  double AliqISSST = 0;
  double ValorISSST = 0;
  double ValorBCCSLL = 0;
  double AliqRetCSLL = 0;
  double ValorCSLL = 0;
  double ValorBCPIS = 0;
  double AliqRetPIS = 0;
  double ValorPIS = 0;
  double ValorBCCOFINS = 0;
  double AliqRetCOFINS = 0;
  double ValorCOFINS = 0;
  double ValorBCINSS = 0;
  double AliqRetINSS = 0;
  double ValorINSS = 0;
  double ValorBCRetIRRF = 0;
  double AliqRetIRRF = 0;
  double ValorIRRF = 0;
  TnfseSimNao Tributavel = snSim;
  std::string CodigoCnae;
  TDadosDeducao DadosDeducao;
  TnfseSimNao TribMunPrestador = snSim;
  std::string CodMunPrestacao;
  int SituacaoTributaria = 0;  // a plain number, not an enumeration
  std::string CodCNO;
  double ValorTributavel = 0;
  TDadosProfissionalParceiro DadosProfissionalParceiro;
  std::string idCnae;
  double totalAproxTribServ = 0;
};
class TItemServicoCollection : public TVexaDocCollection<TItemServicoCollectionItem> {};

struct TImpostoCollectionItem {
  int Codigo = 0;
  std::string Descricao;
  double Aliquota = 0;
  double Valor = 0;
};
class TImpostoCollection : public TVexaDocCollection<TImpostoCollectionItem> {};

struct TComExterior {
  TmdPrestacao mdPrestacao = mpDesconhecido;
  TvincPrest vincPrest = vpDesconhecido;  // "9": what the document of origin does not state
  int tpMoeda = 0;
  double vServMoeda = 0;
  TmecAFComexP mecAFComexP = mapsDesconhecido;
  TmecAFComexT mecAFComexT = matsDesconhecido;
  TMovTempBens movTempBens = mtDesconhecido;
  std::string nDI;
  std::string nRE;
  int mdic = 0;
};

struct TLocacao {
  Tcateg categ = cNenhum;  // not stated
  Tobjeto objeto = oNenhum;  // not stated
  std::string extensao;
  int nPostes = 0;
};

struct TEvento {
  std::string xNome;
  TDateTime dtIni = 0;
  TDateTime dtFim = 0;
  std::string idAtvEvt;
  TEndereco Endereco;
};

struct TExplRod {
  TcategVeic categVeic = cvDesconhecido;
  int nEixos = 0;
  Trodagem rodagem = trNenhum;  // not stated
  std::string sentido;
  std::string placa;
  std::string codAcessoPed;
  std::string codContrato;
};

struct TinfoCompl {
  std::string idDocTec;
  std::string docRef;
  std::string xInfComp;
};

struct TDadosServico {
  TDadosServico() { Valores.IssRetido = stNormal; }

  TValores Valores;
  std::string ItemListaServico;
  std::string CodigoCnae;
  std::string CodigoTributacaoMunicipio;
  std::string xCodigoTributacaoMunicipio;
  std::string Discriminacao;
  std::string CodigoMunicipio;
  std::string MunicipioPrestacaoServico;
  int CodigoPais = 0;
  std::string xPais;
  TnfseExigibilidadeISS ExigibilidadeISS = exiExigivel;
  int MunicipioIncidencia = 0;
  std::string NumeroProcesso;
  std::string xItemListaServico;
  TItemServicoCollection ItemServico;
  TnfseResponsavelRetencao ResponsavelRetencao = rtTomador;
  std::string Descricao;
  TDeducaoCollection Deducao;
  TOperacao Operacao = toSemDeducao;
  TTributacao Tributacao = ttIsentaISS;
  std::string UFPrestacao;
  double ValorCargaTributaria = 0;
  double PercentualCargaTributaria = 0;
  std::string FonteCargaTributaria;
  double ValorTotalRecebido = 0;
  bool PrestadoEmViasPublicas = false;
  TLocalPrestacao LocalPrestacao = lpMunicipio;
  TTipoLancamento TipoLancamento = tlDevidoNoMunicPrestador;
  std::string CodigoNBS;
  std::string CodigoInterContr;
  TComExterior comExt;
  TLocacao Locacao;
  TEvento Evento;
  TExplRod ExplRod;
  TinfoCompl infoCompl;
  TImpostoCollection Imposto;
  std::string IdentifNaoExigibilidade;
  std::string xMunicipioIncidencia;
  std::string CFPS;
  TEndereco Endereco;
  std::string InfAdicional;
  std::string xFormaPagamento;

  // The list setters take over the items of Value (Value ends empty) in place of the
  // items held, which are destroyed; each item stays owned exactly once.
  void SetItemServico(TItemServicoCollection& Value) { ItemServico.ReplaceWith(Value); }
  void SetDeducao(TDeducaoCollection& Value) { Deducao.ReplaceWith(Value); }
  void SetImposto(TImpostoCollection& Value) { Imposto.ReplaceWith(Value); }
};

struct TDadosConstrucaoCivil {
  std::string CodigoObra;
  std::string Art;
  TEndereco Endereco;
  std::string nCei;
  std::string nProj;
  std::string nMatri;
  std::string nNumeroEncapsulamento;
  std::string inscImobFisc;
};

struct TParcelasCollectionItem {
  TnfseCondicaoPagamento Condicao = cpAVista;
  std::string Parcela;
  TDateTime DataVencimento = 0;
  double Valor = 0;
};
class TParcelasCollection : public TVexaDocCollection<TParcelasCollectionItem> {};

struct TCondicaoPagamento {
  TnfseCondicaoPagamento Condicao = cpAVista;
  int QtdParcela = 0;
  TParcelasCollection Parcelas;
  TDateTime DataCriacao = 0;
  TDateTime DataVencimento = 0;
  std::string InstrucaoPagamento;
  int CodigoVencimento = 0;

  void SetParcelas(TParcelasCollection& Value) { Parcelas.ReplaceWith(Value); }
};

// ===========================================================================
// National-standard result of the issued NFS-e

// Issuer as the issuing system registered it.
struct TDadosPessoa {
  TIdentificacao Identificacao;
  std::string RazaoSocial;
  std::string NomeFantasia;
  TEndereco Endereco;
  TContato Contato;
};

struct TUF {
  double pIBSUF = 0;
  double pRedAliqUF = 0;
  double pAliqEfetUF = 0;
};
struct TMun {
  double pIBSMun = 0;
  double pRedAliqMun = 0;
  double pAliqEfetMun = 0;
};
struct TFed {
  double pCBS = 0;
  double pRedAliqCBS = 0;
  double pAliqEfetCBS = 0;
};

struct TvaloresIBSCBS {
  double vBC = 0;
  double vCalcReeRepRes = 0;
  TUF uf;
  TMun mun;
  TFed fed;
};

struct TgTribRegularNFSe {
  double pAliqEfeRegIBSUF = 0;
  double vTribRegIBSUF = 0;
  double pAliqEfeRegIBSMun = 0;
  double vTribRegIBSMun = 0;
  double pAliqEfeRegCBS = 0;
  double vTribRegCBS = 0;
};

struct TgTribCompraGov {
  double pIBSUF = 0;
  double vIBSUF = 0;
  double pIBSMun = 0;
  double vIBSMun = 0;
  double pCBS = 0;
  double vCBS = 0;
};

struct TgIBSCredPres {
  double pCredPresIBS = 0;
  double vCredPresIBS = 0;
};
struct TgIBSUFTot {
  double vDifUF = 0;
  double vIBSUF = 0;
};
struct TgIBSMunTot {
  double vDifMun = 0;
  double vIBSMun = 0;
};
struct TgCBSCredPres {
  double pCredPresCBS = 0;
  double vCredPresCBS = 0;
};

struct TgIBS {
  double vIBSTot = 0;
  TgIBSCredPres gIBSCredPres;
  TgIBSUFTot gIBSUFTot;
  TgIBSMunTot gIBSMunTot;
};

struct TgCBS {
  TgCBSCredPres gCBSCredPres;
  double vDifCBS = 0;
  double vCBS = 0;
};

struct TtotCIBS {
  double vTotNF = 0;
  TgTribRegularNFSe gTribRegular;
  TgTribCompraGov gTribCompraGov;
  TgIBS gIBS;
  TgCBS gCBS;
};

struct TIBSCBSNfse {
  int cLocalidadeIncid = 0;
  std::string xLocalidadeIncid;
  double pRedutor = 0;
  TvaloresIBSCBS valores;
  TtotCIBS totCIBS;
};

struct TinfNFSe {
  std::string ID;
  std::string xLocEmi;
  std::string xLocPrestacao;
  std::string nNFSe;
  int cLocIncid = 0;
  std::string xLocIncid;
  std::string xTribNac;
  std::string xTribMun;
  std::string xNBS;
  std::string verAplic;  // of the issuing system; not TNFSe::verAplic
  TambGer ambGer = agPrefeitura;
  TtpEmis tpEmis = tePadraoNacional;
  TprocEmi procEmi = peWebService;
  int cStat = 0;
  TDateTime dhProc = 0;
  std::string nDFSe;
  TDadosPessoa emit;
  TValoresNfse valores;  // separate from TNFSe::ValoresNfse
  TIBSCBSNfse IBSCBS;
};

// ===========================================================================
// Small parts of the root

struct TInfID {
  std::string ID;
};

struct TIdentificacaoRps {
  std::string Numero;
  std::string Serie;
  TTipoRPS Tipo = trRPS;
};

struct TIdentificacaoNfse {
  std::string Numero;
  std::string Cnpj;
  std::string InscricaoMunicipal;
  std::string CodigoMunicipio;
};

struct TIdentificacaoOrgaoGerador {
  std::string CodigoMunicipio;
  std::string Uf;
};

struct TPedidoCancelamento {
  TInfID InfID;
  TIdentificacaoNfse IdentificacaoNfse;
  std::string CodigoCancelamento;
};

struct TConfirmacaoCancelamento {
  std::string ID;
  TInfID InfID;
  TPedidoCancelamento Pedido;
  bool Sucesso = false;
  TDateTime DataHora = 0;  // readers mark the NFS-e cancelled when it is > 0
};

struct TSubstituicao {
  std::string chSubstda;
  TcMotivo cMotivo = cmNenhum;  // not stated
  std::string xMotivo;
};

struct TDadosTransportadora {
  std::string xNomeTrans;
  std::string xCpfCnpjTrans;
  std::string xInscEstTrans;
  std::string xPlacaTrans;
  std::string xEndTrans;
  int cMunTrans = 0;
  std::string xMunTrans;
  std::string xUFTrans;
  int cPaisTrans = 0;
  std::string xPaisTrans;
  TnfseFrete vTipoFreteTrans = tfPrestador;
};

struct TemailCollectionItem {
  std::string emailCC;
};
class TemailCollection : public TVexaDocCollection<TemailCollectionItem> {};

struct TDespesaCollectionItem {
  std::string nItemDesp;
  std::string xDesp;
  TDateTime dDesp = 0;
  double vDesp = 0;
};
class TDespesaCollection : public TVexaDocCollection<TDespesaCollectionItem> {};

struct TQuartoCollectionItem {
  int CodigoInternoQuarto = 0;
  int QtdHospedes = 0;
  TDateTime CheckIn = 0;
  int QtdDiarias = 0;
  double ValorDiaria = 0;
};
// Hotel rooms: New only, no Add.
class TQuartoCollection : public TVexaDocCollection<TQuartoCollectionItem> {
public:
  TQuartoCollectionItem* Add() = delete;
};

struct TGenericosCollectionItem {
  std::string Titulo;
  std::string Descricao;
};
class TGenericosCollection : public TVexaDocCollection<TGenericosCollectionItem> {};

// ===========================================================================
// Consultation link

// Arguments of TNFSe::LinkNFSe. Empty texts are filled from the document by the call
// (and keep those values afterwards).
struct TLinkNFSeParam {
  int Ambiente = 0;  // 0 production template, anything else homologation
  std::string ProLinkURL;
  std::string HomLinkURL;
  std::string NumNFSe;
  std::string CodVerificacao;
  std::string ChaveAcesso;
  std::string ValorServico;
  std::string CNPJ;
  std::string InscMun;
  std::string xMunicipio;
  std::string ID;
  // Decimal separator of the amount taken from the document for "%ValorServico%".
  char SeparadorDecimal = ',';
};

// ===========================================================================
// The document

class TNFSe {
public:
  TNFSe();
  ~TNFSe();
  TNFSe(const TNFSe&) = delete;
  TNFSe& operator=(const TNFSe&) = delete;

  // Resets the NFS-e identification, issue data, flags and the lists Servico.ItemServico,
  // Servico.Deducao, CondicaoPagamento.Parcelas, Quartos, email, Despesa and Genericos.
  // Parties, service values, RPS number and series, lot number, the national result
  // and the IBS/CBS groups keep their values.
  void Clear();

  // Public consultation link of the NFS-e (nullptr gives the empty text). Placeholders
  // of the template: %CodVerif%, %CodVerifSoAlfanum%, %NumeroNFSe%, %ChaveAcesso%,
  // %ValorServico%, %Cnpj%, %CnpjComMascara%, %InscMunic%, %xMunicipio%, %ID% and the
  // first %DataEmissao:<pattern>%. Values are percent-encoded where they would break
  // the address (blank, controls, non-ASCII, & # ? % and quotes).
  std::string LinkNFSe(TLinkNFSeParam* AParam);
  // Replaces every occurrence of the first "%<NomeTag>:<pattern>%" of Texto by the
  // date formatted with the pattern (empty pattern: DD/MM/YYYY).
  static void PreencherData(std::string& Texto, std::string_view NomeTag, TDateTime Data);

  // List setters: take over the items of Value (Value ends empty) in place of the
  // items held, which are destroyed.
  void SetQuartos(TQuartoCollection& Value) { Quartos.ReplaceWith(Value); }
  void Setemail(TemailCollection& Value) { email.ReplaceWith(Value); }
  void SetDespesa(TDespesaCollection& Value) { Despesa.ReplaceWith(Value); }
  void SetGenericos(TGenericosCollection& Value) { Genericos.ReplaceWith(Value); }

  int Situacao = 0;
  TStatusNFSe SituacaoNfse = snNormal;
  std::string NomeArq;
  TInfID InfID;
  TIdentificacaoRps IdentificacaoRps;
  TDateTime DataEmissao = 0;
  TnfseNaturezaOperacao NaturezaOperacao = no1;
  TnfseRegimeEspecialTributacao RegimeEspecialTributacao = retNenhum;
  TnfseSimNao OptanteSimplesNacional = snNao;
  TnfseSimNao OptanteMEISimei = snNao;
  TDateTime DataEmissaoRps = 0;
  TDateTime DataOptanteSimplesNacional = 0;
  TLogradouroLocalPrestacaoServico LogradouLocalPrestacaoServico = llpTomador;
  TnfseSimNao IncentivadorCultural = snNao;
  TnfseSimNao Producao = snSim;
  TStatusRPS StatusRps = srNormal;
  TIdentificacaoRps RpsSubstituido;
  std::string SeriePrestacao;
  TDadosServico Servico;
  TQuartoCollection Quartos;
  TDadosPrestador Prestador;
  TDadosTomador Tomador;
  TDadosIntermediario Intermediario;
  TDadosConstrucaoCivil ConstrucaoCivil;
  TnfseSimNao DeducaoMateriais = snSim;
  TCondicaoPagamento CondicaoPagamento;
  TDateTime DataPagamento = 0;
  std::string Numero;
  std::string CodigoVerificacao;
  TDateTime Competencia = 0;
  std::string NfseSubstituida;
  std::string OutrasInformacoes;
  double ValorCredito = 0;
  TIdentificacaoOrgaoGerador OrgaoGerador;
  TValoresNfse ValoresNfse;
  std::string ChaveAcesso;
  std::string Link;
  TDespesaCollection Despesa;
  std::string NumeroLote;
  TDateTime dhRecebimento = 0;
  TConfirmacaoCancelamento NfseCancelamento;
  std::string NfseSubstituidora;
  std::string MotivoCancelamento;
  std::string JustificativaCancelamento;
  std::string CodigoCancelamento;
  std::string IdentificacaoRemessa;
  int cNFSe = 0;
  TTipoEmissao TipoEmissao = teNormalNFSe;
  TEmpreitadaGlobal EmpreitadaGlobal = EgOutros;
  std::string ModeloNFSe;
  TDadosTransportadora Transportadora;
  TnfseCanhoto Canhoto = tcNenhum;
  TnfseSimNao infAdicAT = snSim;
  TemailCollection email;
  std::string TipoRecolhimento;
  TRegRec RegRec = regNenhum;
  TFrmRec FrmRec = frmNenhum;
  TTipoTributacaoRPS TipoTributacaoRPS = ttTribnoMun;
  std::string Assinatura;
  TnfseSimNao Transacao = snSim;
  std::string InformacoesComplementares;
  double PercentualCargaTributaria = 0;
  double ValorCargaTributaria = 0;
  double PercentualCargaTributariaMunicipal = 0;
  double ValorCargaTributariaMunicipal = 0;
  double PercentualCargaTributariaEstadual = 0;
  double ValorCargaTributariaEstadual = 0;
  int TipoNota = 0;
  std::string SiglaUF;
  int EspecieDocumento = 0;
  int SerieTalonario = 0;
  int FormaPagamento = 0;
  int NumeroParcelas = 0;
  int id_sis_legado = 0;
  TSituacaoTrib SituacaoTrib = tsTributadaNoPrestador;
  std::string refNF;
  TGenericosCollection Genericos;
  std::string verAplic;
  // Who issues the DPS: the provider, whose certificate the component signs with,
  // unless the caller states the taker or the intermediary.
  TtpEmit tpEmit = tePrestador;
  // Not stated until the caller states it (opSimpNac is required: a DPS without it is
  // refused, never sent as "não optante").
  TOptanteSN OptanteSN = osnNenhum;
  // Not stated until the caller states it (regApTribSN is optional).
  TRegimeApuracaoSN RegimeApuracaoSN = raNenhum;
  TSubstituicao subst;
  TcMotivoEmisTI cMotivoEmisTI = meNenhum;
  TIBSCBSDPS IBSCBS;
  TinfNFSe infNFSe;
  std::string DescricaoCodigoTributacaoMunicipio;
  std::string EqptoRecibo;
  TDateTime Vencimento = 0;
  TtpXML tpXML = txmlRPS;
};

}  // namespace vexa

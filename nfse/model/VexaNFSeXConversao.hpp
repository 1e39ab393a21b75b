// Enumerations of the NFS-e document model and of the NFS-e component, with their
// text codes and display texts.
//
// Every enumeration is one byte; ordinals run from 0 in declaration order, and the
// order is stored data (the configuration file keeps some of them as numbers), so
// never reorder or insert members. Names are kept exactly as the layouts and the
// stored files know them, misspellings included.
//
// Two conversion styles:
// - Table style (XToStr / StrToX with `ok`): the code is compared ignoring letter
//   case; every row is examined and the last matching row wins. A miss never
//   raises: `ok` becomes false and the result is the enumerator of ordinal 0, a
//   perfectly valid-looking value. Our own code should use `TryStrTo` (below),
//   which gives an empty optional on a miss instead. Value to text gives the empty
//   text for a value without a row.
// - Array style (StrToX without `ok`): exact comparison (letter case counts, nothing
//   trimmed); the first equal code wins; a miss raises EVexaException with
//   "Valor string inválido para <type>: <text>".
//
// The tables live in the .cpp files of this unit.
#pragma once

// The fiscal-document level codes (IBS/CBS situation, government entity and
// operation, presumed credit) and the generic conversion helpers, the municipality
// code lookups, and the provider and layout-version enumerations belong to this
// unit too.
#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXConversao.Paises.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXConversao.TOM.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// Runs a table-style text-to-value conversion and gives its value only when a row
// matched: `if (auto v = TryStrTo(StrToRegRec, s)) ...`.
template <class T>
[[nodiscard]] std::optional<T> TryStrTo(T (*conversao)(bool& ok, std::string_view s), std::string_view s) {
  bool ok = false;
  T v = conversao(ok, s);
  if (!ok) return std::nullopt;
  return v;
}

// ===========================================================================
// Operations, statuses and layouts of the component

// Web-service operation of a call.
enum TMetodo : std::uint8_t {
  tmRecepcionar,
  tmConsultarSituacao,
  tmConsultarLote,
  tmConsultarNFSePorRps,
  tmConsultarNFSe,
  tmConsultarNFSePorFaixa,
  tmConsultarNFSeServicoPrestado,
  tmConsultarNFSeServicoTomado,
  tmCancelarNFSe,
  tmGerar,
  tmGerarLote,
  tmRecepcionarSincrono,
  tmSubstituirNFSe,
  tmAbrirSessao,
  tmFecharSessao,
  tmTeste,
  tmTodos,
  tmGerarToken,
  tmEnviarEvento,
  tmConsultarEvento,
  tmConsultarDFe,
  tmConsultarParam,
  tmConsultarSeqRps,
  tmConsultarLinkNFSe,
  tmConsultarNFSePorChave,
  tmObterDANFSE
};

// Send mode of an issue operation.
enum TmodoEnvio : std::uint8_t { meAutomatico, meLoteAssincrono, meLoteSincrono, meUnitario, meTeste };

// Status of an issued NFS-e.
enum TStatusNFSe : std::uint8_t { snNormal, snCancelado, snSubstituido };

// Kind of an NFS-e query.
enum TtpConsulta : std::uint8_t {
  tcPorNumero,
  tcPorFaixa,
  tcPorPeriodo,
  tcServicoPrestado,
  tcServicoTomado,
  tcPorCodigoVerificacao,
  tcPorChave
};

// Which date a query by period refers to.
enum TtpPeriodo : std::uint8_t { tpEmissao, tpCompetencia };

// Form of a query's answer.
enum TtpRetorno : std::uint8_t { trXml, trPDF };

// Status of the component (no text form).
enum TStatusVexaNFSe : std::uint8_t {
  stNFSeIdle,
  stNFSeRecepcao,
  stNFSeConsultaSituacao,
  stNFSeConsulta,
  stNFSeCancelamento,
  stNFSeSubstituicao,
  stNFSeImprimir,
  stNFSeEmail,
  stNFSeAbrirSessao,
  stNFSeFecharSessao,
  stNFSeAguardaProcesso,
  stNFSeEnvioWebService,
  stNFSeGerarToken,
  stNFSeConsultarEvento,
  stNFSeConsultarDFe,
  stNFSeConsultarParam,
  stNFSeConsultarSeqRps,
  stNFSeConsultarLinkNFSe,
  stNFSEObterDANFSE
};

// Kind of layout a provider family follows.
enum TLayout : std::uint8_t { loABRASF, loProprio };

// Layout choice of the general configuration (stored as its ordinal).
enum TLayoutNFSe : std::uint8_t { lnfsProvedor, lnfsPadraoNacionalv1 };

// Signing policy (stored as its ordinal).
enum TAssinaturas : std::uint8_t { taConfigProvedor, taAssinar, taNaoAssinar };

// Format of a kind of message file.
enum TFormatoArq : std::uint8_t { tfaXml, tfaJson, tfaTxt };

// How the writer formats the service-list item code.
enum TFormatoItemListaServico : std::uint8_t {
  filsComFormatacao,
  filsSemFormatacao,
  filsComFormatacaoSemZeroEsquerda,
  filsSemFormatacaoSemZeroEsquerda,
  filsNaoSeAplica
};

// Whether and how the writer merges the service items (stored as its ordinal).
enum TFormatoDiscriminacao : std::uint8_t { fdNenhum, fdConsolidado, fdTabulado, fdJson };

// Layout of the printed DANFSe.
enum TTipoDANFSE : std::uint8_t { tpPadrao, tpISSDSF, tpFiorilli };

// Kind of document a reader loaded.
enum TtpXML : std::uint8_t { txmlRPS, txmlNFSe, txmlEspelho };

// Type of an RPS (codes by the provider).
enum TTipoRPS : std::uint8_t { trRPS, trNFConjugada, trCupom, trNone };

// Status of an RPS (codes by the provider).
enum TStatusRPS : std::uint8_t { srNormal, srCancelado };

// Processing situation of a sent lot (codes by the provider).
enum TSituacaoLoteRps : std::uint8_t {
  sLoteNaoRecibo,
  sLoteNaoProcessado,
  sLoteProcessadoErro,
  sLoteProcessadoSucesso,
  sLoteProcessadoAviso,
  sLoteEmProcessamento,
  sLoteValidado,
  sLoteImportado
};

// Display texts (value to text only).
std::string MetodoToStr(TMetodo t);
std::string ModoEnvioToStr(TmodoEnvio t);

std::string StatusNFSeToStr(TStatusNFSe t);
[[nodiscard]] TStatusNFSe StrToStatusNFSe(bool& ok, std::string_view s);
std::string tpConsultaToStr(TtpConsulta t);
[[nodiscard]] TtpConsulta StrTotpConsulta(bool& ok, std::string_view s);
[[nodiscard]] TtpPeriodo StrTotpPeriodo(bool& ok, std::string_view s);
[[nodiscard]] TtpRetorno StrTotpRetorno(bool& ok, std::string_view s);

// ===========================================================================
// RPS and municipal tax

// Nature of the operation; the code is the number in the member's name.
// noNenhum has no code.
enum TnfseNaturezaOperacao : std::uint8_t {
  no0, no1, no2, no3, no4, no5, no6, no7, no8, no9, no10, no11, no12, no13, no14, no15, no17, no18,
  no50, no51, no52, no53, no54, no55, no56, no57, no58, no59, no60, no61, no62, no63, no64, no65,
  no66, no67, no68, no69, no70, no71, no72, no78, no79, no81, no91,
  no101, no102, no103, no104, no105, no106, no107, no108, no109, no110, no111, no112, no113, no114,
  no115, no116, no117, no118, no119, no121, no200, no201, no300, no301, no400,
  no501, no511, no512, no515, no521, no522, no539, no541, no549, no551,
  no601, no611, no612, no613, no615, no616, no621, no622, no701, no711, no712,
  no901, no902, no911, no912, no921, no931, no951, no952, no971, no981, no991,
  noNenhum
};

enum TTipoEmissao : std::uint8_t { teNormalNFSe, teContigenciaNFSe };
enum TEmpreitadaGlobal : std::uint8_t { EgConstrucaoCivil, EgOutros };
enum TnfseFrete : std::uint8_t { tfPrestador, tfTomador };
enum TnfseCanhoto : std::uint8_t { tcNenhum, tcCabecalho, tcRodape };

enum TRegRec : std::uint8_t {
  regNenhum,
  regMovimento,
  regCancelado,
  regIsento,
  regImune,
  regNaoIncidencia,
  regEstimativa,
  regSocLiberal,
  regSimplesNacional,
  regMEI
};

enum TFrmRec : std::uint8_t {
  frmNenhum,
  frmNormal,
  frmRetidoNaFonte,
  frmSimplesNacional,
  frmFixoAnual,
  frmSemRecolhimento,
  frmDevidoOutroMunicipio,
  frmFixoMensal
};

enum TOperacao : std::uint8_t {
  toSemDeducao,
  toComDeducaoMateriais,
  toImuneIsenta,
  toDevolucaoSimplesRemessa,
  toIntermediacao
};

enum TUnidade : std::uint8_t {
  tuHora,
  tuQtde,
  tuMetroQuadrado,
  tuMetro,
  tuUnidadeMigrada5,
  tuMetroCubico,
  tuQuilo
};

enum TTipoLancamento : std::uint8_t {
  tlDevidoNoMunicPrestador,
  tlDevidoNoMunicTomador,
  tlSimplesNacional,
  tlIsentoImune,
  tlCancelado
};

enum TLocalPrestacao : std::uint8_t { lpMunicipio, lpForaMunicipio };

enum TLogradouroLocalPrestacaoServico : std::uint8_t { llpTomador, llpPrestador };

// The following have codes that depend on the provider (no conversion here).

enum TnfseExigibilidadeISS : std::uint8_t {
  exiExigivel,
  exiNaoIncidencia,
  exiIsencao,
  exiExportacao,
  exiImunidade,
  exiSuspensaDecisaoJudicial,
  exiSuspensaProcessoAdministrativo,
  exiISSFixo
};

enum TnfseRegimeEspecialTributacao : std::uint8_t {
  retNenhum,
  retMicroempresaMunicipal,
  retEstimativa,
  retSociedadeProfissionais,
  retCooperativa,
  retMicroempresarioIndividual,
  retMicroempresarioEmpresaPP,
  retLucroReal,
  retLucroPresumido,
  retSimplesNacional,
  retImune,
  retEmpresaIndividualRELI,
  retEmpresaPP,
  retMicroEmpresario,
  retOutros,
  retMovimentoMensal,
  retISSQNAutonomos,
  retISSQNSociedade,
  retNotarioRegistrador,
  retTribFaturamentoVariavel,
  retFixo,
  retIsencao,
  retExigibSuspensaJudicial,
  retExigibSuspensaAdm
};

// Ordinal 0 is "yes": a field left at zero reads as snSim.
enum TnfseSimNao : std::uint8_t { snSim, snNao };
enum TnfseSimNaoOpc : std::uint8_t { snoSim, snoNao, snoNenhum };

enum TnfseCondicaoPagamento : std::uint8_t {
  cpAVista,
  cpNaApresentacao,
  cpAPrazo,
  cpCartaoCredito,
  cpCartaoDebito,
  cpDeposito,
  cpCheque,
  cpPIX
};

enum TDeducaoPor : std::uint8_t { dpNenhum, dpPercentual, dpValor };

enum TTipoDeducao : std::uint8_t {
  tdNenhum,
  tdMateriais,
  tdSubEmpreitada,
  tdValor,
  tdVeiculacao,
  tdPercentual,
  tdPercMateriais,
  tdIntermediacao,
  tdEquipamento
};

// Ordinal 0 means withheld: a field left at zero reads as stRetencao.
enum TnfseSituacaoTributaria : std::uint8_t {
  stRetencao,
  stNormal,
  stSubstituicao,
  stNenhum,
  stRetidoForaMunicipio,
  stDevidoForaMunicipioNaoRetido
};

enum TnfseResponsavelRetencao : std::uint8_t { rtTomador, rtPrestador, rtIntermediario, rtNenhum };

enum TTipoTributacaoRPS : std::uint8_t {
  ttTribnoMun,
  ttTribforaMun,
  ttTribnoMunIsento,
  ttTribforaMunIsento,
  ttTribnoMunImune,
  ttTribforaMunImune,
  ttTribnoMunSuspensa,
  ttTribforaMunSuspensa,
  ttExpServicos,
  ttSimplesNacional,
  ttRetidonoMun
};

enum TTributacao : std::uint8_t {
  ttIsentaISS,
  ttNaoIncidencianoMunic,
  ttImune,
  ttExigibilidadeSusp,
  ttNaoTributavel,
  ttTributavel,
  ttTributavelFixo,
  ttTributavelSN,
  ttMEI
};

enum TSituacaoTrib : std::uint8_t {
  tsTributadaNoPrestador,
  tsTibutadaNoTomador,
  tsIsenta,
  tsImune,
  tsNaoTributada,
  tsFixo,
  tsOutroMunicipio
};

enum TTipoPessoa : std::uint8_t { tpPFNaoIdentificada, tpPF, tpPJdoMunicipio, tpPJforaMunicipio, tpPJforaPais };

std::string NaturezaOperacaoToStr(TnfseNaturezaOperacao t);
[[nodiscard]] TnfseNaturezaOperacao StrToNaturezaOperacao(bool& ok, std::string_view s);
std::string TipoEmissaoToStr(TTipoEmissao t);
[[nodiscard]] TTipoEmissao StrToTipoEmissao(bool& ok, std::string_view s);
std::string EmpreitadaGlobalToStr(TEmpreitadaGlobal t);
[[nodiscard]] TEmpreitadaGlobal StrToEmpreitadaGlobal(bool& ok, std::string_view s);
std::string TipoFreteToStr(TnfseFrete t);
[[nodiscard]] TnfseFrete StrToTipoFrete(bool& ok, std::string_view s);
std::string CanhotoToStr(TnfseCanhoto t);
[[nodiscard]] TnfseCanhoto StrToCanhoto(bool& ok, std::string_view s);
std::string RegRecToStr(TRegRec t);
[[nodiscard]] TRegRec StrToRegRec(bool& ok, std::string_view s);
std::string FrmRecToStr(TFrmRec t);
[[nodiscard]] TFrmRec StrToFrmRec(bool& ok, std::string_view s);
std::string OperacaoToStr(TOperacao t);
[[nodiscard]] TOperacao StrToOperacao(bool& ok, std::string_view s);
std::string UnidadeToStr(TUnidade t);
[[nodiscard]] TUnidade StrToUnidade(bool& ok, std::string_view s);
std::string TipoLancamentoToStr(TTipoLancamento t);
[[nodiscard]] TTipoLancamento StrToTipoLancamento(bool& ok, std::string_view s);
std::string LocalPrestacaoToStr(TLocalPrestacao t);
[[nodiscard]] TLocalPrestacao StrToLocalPrestacao(bool& ok, std::string_view s);

extern const std::array<std::string_view, 2> TLogradouroLocalPrestacaoServicoArrayStrings;
// Array style: raises EVexaException on a miss.
[[nodiscard]] TLogradouroLocalPrestacaoServico StrToLogradouroLocalPrestacaoServico(std::string_view s);

// ===========================================================================
// National standard (DPS, NFS-e, events) and the IBS/CBS group

enum TtpEmit : std::uint8_t { tePrestador, teTomador, teIntermediario };

enum TcMotivoEmisTI : std::uint8_t {
  meNenhum,
  meImportacao,
  meObrigadoEmitir,
  meEmitidoPorRecusa,
  meEmitidoPorRejeitar
};

// cmNenhum: not stated (empty code). The group "subst" requires its cMotivo, so a
// substitution without its reason is refused, never sent as reason 01.
enum TcMotivo : std::uint8_t {
  cmDesenquadramento,
  cmEnquadramento,
  cmInclusao,
  cmExclusao,
  cmRejeicao,
  cmOutros,
  cmNenhum
};

// osnNenhum: not stated (empty code, the model's default). "regTrib" requires opSimpNac, so
// a DPS that does not state it is refused, never sent as "1" (não optante).
enum TOptanteSN : std::uint8_t { osnNaoOptante, osnOptanteMEI, osnOptanteMEEPP, osnNenhum };

// raNenhum: not stated (the element is optional: written only when the caller states it).
enum TRegimeApuracaoSN : std::uint8_t { raFederaisMunicipalpeloSN, raFederaisSN, raFederaisMunicipalforaSN, raNenhum };

enum TNaoNIF : std::uint8_t { tnnNaoInformado, tnnDispensado, tnnNaoExigencia };

// The mode of supply of a foreign-trade service. The codes differ between the layout
// versions (mdPrestacaoToStr with the version): 1.01 has "4" Consumo no Exterior and no
// Presença Comercial no Exterior, which 1.00 codes "3" (and Movimento Temporário "4").
// The version-less code (the INI form's) is 1.01's; mpPresencaComercialExterior, which
// 1.01 lacks, is "5" there, a code no version of the layout uses.
enum TmdPrestacao : std::uint8_t {
  mpDesconhecido,
  mpTransfronteirico,
  mpConsumoBrasil,
  mpMovimentoTempPessoasFisicas,
  mpConsumoExterior,
  mpPresencaComercialExterior
};

enum TvincPrest : std::uint8_t {
  vpSemVinculo,
  vpControlada,
  vpControladora,
  vpColigada,
  vpMatriz,
  vpFilial,
  vpOutro,
  vpDesconhecido  // "9": not stated in the document of origin (the model's default)
};

enum TmecAFComexP : std::uint8_t {
  mapsDesconhecido,
  mapsNenhum,
  mapsACC,
  mapsACE,
  mapsBNDESPos,
  mapsBNDESPre,
  mapsFGE,
  mapsPROEXEqual,
  mapsPROEXFinanc
};

enum TmecAFComexT : std::uint8_t {
  matsDesconhecido,
  matsNenhum,
  matsAdmPublica,
  matsAlugueis,
  matsArredondamento,
  matsComissao,
  matsDespesas,
  matsEventosFIFASubsidiaria,
  matsEventosFIFA,
  matsFretes,
  matsMaterialAeronautico,
  matsPromocaoBens,
  matsPromocaoTuristicos,
  matsPromocaoBrasilExt,
  matsPromocaoServicoExt,
  matsRECINE,
  matsRECOPA,
  matsPatentes,
  matsREICOMP,
  matsREIDI,
  matsREPENEC,
  matsREPES,
  matsRETAERO,
  matsRETID,
  matsRoyalties,
  matsServicosAvaliacao,
  matsZPE
};

enum TMovTempBens : std::uint8_t { mtDesconhecido, mtNao, mtVincDeclImport, mtVincDeclExport };

// cNenhum, oNenhum, trNenhum: not stated (empty code); the 1.00 groups lsadppu and
// explRod require them, so such a group is refused, never sent with the first code.
enum Tcateg : std::uint8_t { cLocacao, cSubLocacao, cArrendamento, cDireitoPassagem, cPermissao, cNenhum };

enum Tobjeto : std::uint8_t { oFerrovia, oRodovia, oPostes, oCabos, oDutos, oCondutos, oNenhum };

enum TcategVeic : std::uint8_t {
  cvDesconhecido,
  cvAutomovel,
  cvCaminhao,
  cvAutomovelComSemiReboque,
  cvCaminhaoComSemiReboque,
  cvAutomovelComReboque,
  cvCaminhaoComReboque,
  cvCaminhaoTratorComSemiReboque,
  cvMotocicleta,
  cvVeiculoEspecial,
  cvVeiculoIsento
};

enum Trodagem : std::uint8_t { trSimples, trDupla, trNenhum };

enum TtpDedRed : std::uint8_t {
  drAlimentacao,
  drMateriais,
  drProducaoExt,
  drReembolso,
  drRepasseConsorciado,
  drRepassePlanoSaude,
  drServicos,
  drSubEmpreitada,
  drOutrasDeducoes,
  drProfissionalParceiro,  // "9"
  drNenhum                 // not stated (empty code): a deduction document requires it
};

// The version-less codes are 1.01's ("2" imunidade, "3" exportação, "4" não
// incidência); 1.00 codes them "4", "2" and "3" (tribISSQNToStr with the version).
// tiNenhum: not stated (empty code, the model's default); "tribMun" requires it, so a
// DPS that does not state it is refused, never sent as "1" (tributável).
enum TtribISSQN : std::uint8_t { tiOperacaoTributavel, tiImunidade, tiExportacao, tiNaoIncidencia, tiNenhum };

enum TtpImunidade : std::uint8_t {
  timNenhum,
  timImunidade,
  timPatrimonio,
  timTemplos,
  timPatrimonioPartidos,
  timLivros,
  timFonogramas
};

// trNaoInformado: not stated (empty code, the model's default); "tribMun" requires
// tpRetISSQN, so a DPS that does not state it is refused, never sent as "1" (não retido).
enum TtpRetISSQN : std::uint8_t { trNaoRetido, trRetidoPeloTomador, trRetidoPeloIntermediario, trNaoInformado };

// The kind of a municipal benefit. The version-less codes are those of the NFS-e of
// 1.01 ("1" isenção, "2" redução da BC em %, "3" redução da BC em R$, "4" alíquota
// diferenciada); the DPS of 1.00 states it in BM/tpBM as "1" alíquota diferenciada, "2"
// redução da BC (either kind: the reduction element says which) and "3" isenção
// (tpBMToStr with the version); the DPS of 1.01 has no tpBM. tbNenhum: not stated
// (empty code, the model's default), which a 1.00 BM group does not take.
enum TtpBM : std::uint8_t { tbIsencao, tbReducaoBCperc, tbReducaoBCvalor, tbAliquota, tbNenhum };

enum TtpSusp : std::uint8_t { tsNenhum, tsDecisaoJudicial, tsProcessoAdm };

// PIS/COFINS situation: the member's digits are its code.
enum TCST : std::uint8_t {
  cst00, cst01, cst02, cst03, cst04, cst05, cst06, cst07, cst08, cst09,
  cst49, cst50, cst51, cst52, cst53, cst54, cst55, cst56,
  cst60, cst61, cst62, cst63, cst64, cst65, cst66, cst67,
  cst70, cst71, cst72, cst73, cst74, cst75, cst98, cst99
};

// Which of PIS, COFINS and CSLL are withheld. Codes: trpcRetido "1" (PIS/COFINS
// withheld), trpcNaoRetido "2" (PIS/COFINS not withheld), trpcNenhum "" (not stated);
// then "0" none of the three, "3" all three, "4" PIS/COFINS but not CSLL, "5" PIS only,
// "6" COFINS only, "7" COFINS/CSLL, "8" CSLL only, "9" PIS/CSLL. Codes "1", "2" and ""
// say nothing of the CSLL.
enum TtpRetPisCofins : std::uint8_t {
  trpcRetido,
  trpcNaoRetido,
  trpcNenhum,
  trpcNenhumRetido,
  trpcPisCofinsCsllRetidos,
  trpcPisCofinsRetidos,
  trpcPisRetido,
  trpcCofinsRetido,
  trpcCofinsCsllRetidos,
  trpcCsllRetido,
  trpcPisCsllRetidos
};

// The taxes a withholding code withholds; the CSLL is withheld when the code says so
// or, for the codes that say nothing of it, whenever it is stated.
struct TRetencoesPisCofins {
  bool Pis;
  bool Cofins;
  bool Csll;
};
TRetencoesPisCofins RetencoesPisCofins(TtpRetPisCofins t);

enum TindTotTrib : std::uint8_t { indNao, indSim };

enum TambGer : std::uint8_t { agPrefeitura, agSistemaNacional };

enum TtpEmis : std::uint8_t { tePadraoNacional, teProprio };

enum TprocEmi : std::uint8_t { peWebService, peWebFisco, peAppFisco };

// Event kinds; teNenhum has neither code nor description.
enum TtpEvento : std::uint8_t {
  teCancelamento,
  teCancelamentoSubstituicao,
  teAnaliseParaCancelamento,
  teCancelamentoDeferido,
  teCancelamentoIndeferido,
  teConfirmacaoPrestador,
  teConfirmacaoTomador,
  teConfirmacaoIntermediario,
  teConfirmacaoTacita,
  teRejeicaoPrestador,
  teRejeicaoTomador,
  teRejeicaoIntermediario,
  teAnulacaoRejeicao,
  teCancelamentoPorOficio,
  teBloqueioPorOficio,
  teDesbloqueioPorOficio,
  teNenhum
};

enum TParamMunic : std::uint8_t {
  pmAliquota,
  pmHistoricoAliquota,
  pmConvenio,
  pmRegimesEspeciais,
  pmRetencoes,
  pmBeneficios
};

enum TfinNFSe : std::uint8_t { fnfsRegular };

// The first member's code is "1", the second's "0"; ifNenhum (the element is
// optional and was not stated) has the empty code.
enum TindFinal : std::uint8_t { ifSim, ifNao, ifNenhum };

enum TindDest : std::uint8_t { idTomadorAdquirenteDestinatarioIguais, idTomadorAdquirenteIguais };

// tcNaoInformado and trrrNenhum: not stated (empty code, the models' defaults). A
// reimbursement document requires its tpReeRepRes, and its dFeNacional the kind of its
// key: a document that does not state them is refused, never sent as "01" or "1".
enum TtipoChaveDFe : std::uint8_t { tcNFSe, tcNFe, tcCTe, tcOutro, tcNaoInformado };

enum TtpReeRepRes : std::uint8_t { trrr01, trrr02, trrr03, trrr04, trrr99, trrrNenhum };

std::string tpEmitToStr(TtpEmit t);
[[nodiscard]] TtpEmit StrTotpEmit(bool& ok, std::string_view s);
std::string OptanteSNToStr(TOptanteSN t);
[[nodiscard]] TOptanteSN StrToOptanteSN(bool& ok, std::string_view s);
std::string OptanteSNToDesc(TOptanteSN t);
std::string RegimeApuracaoSNToStr(TRegimeApuracaoSN t);
[[nodiscard]] TRegimeApuracaoSN StrToRegimeApuracaoSN(bool& ok, std::string_view s);
std::string cMotivoToStr(TcMotivo t);
[[nodiscard]] TcMotivo StrTocMotivo(bool& ok, std::string_view s);
std::string mdPrestacaoToStr(TmdPrestacao t);
[[nodiscard]] TmdPrestacao StrTomdPrestacao(bool& ok, std::string_view s);
std::string vincPrestToStr(TvincPrest t);
[[nodiscard]] TvincPrest StrTovincPrest(bool& ok, std::string_view s);
std::string mecAFComexPToStr(TmecAFComexP t);
[[nodiscard]] TmecAFComexP StrTomecAFComexP(bool& ok, std::string_view s);
std::string mecAFComexTToStr(TmecAFComexT t);
[[nodiscard]] TmecAFComexT StrTomecAFComexT(bool& ok, std::string_view s);
std::string MovTempBensToStr(TMovTempBens t);
[[nodiscard]] TMovTempBens StrToMovTempBens(bool& ok, std::string_view s);
std::string categToStr(Tcateg t);
[[nodiscard]] Tcateg StrTocateg(bool& ok, std::string_view s);
std::string objetoToStr(Tobjeto t);
[[nodiscard]] Tobjeto StrToobjeto(bool& ok, std::string_view s);
std::string categVeicToStr(TcategVeic t);
[[nodiscard]] TcategVeic StrTocategVeic(bool& ok, std::string_view s);
std::string rodagemToStr(Trodagem t);
[[nodiscard]] Trodagem StrTorodagem(bool& ok, std::string_view s);
std::string tpDedRedToStr(TtpDedRed t);
[[nodiscard]] TtpDedRed StrTotpDedRed(bool& ok, std::string_view s);
std::string tribISSQNToStr(TtribISSQN t);
[[nodiscard]] TtribISSQN StrTotribISSQN(bool& ok, std::string_view s);
// The codes of the DPS of a layout version (ve100: the official 1.00 schema's; any other
// version: 1.01's) for the elements whose codes moved between the versions: tribISSQN,
// tpBM (of the 1.00 benefit group) and mdPrestacao. Value to code gives "" for a value
// without a code in that version (the writer refuses it, never writing another code);
// code to value compares exactly, takes the first value of the code (tpBM "2" of 1.00
// is tbReducaoBCperc: the reader tells the kind by the reduction element) and sets ok
// false, giving the value of ordinal 0, for a code the version does not have or "".
std::string tribISSQNToStr(TtribISSQN t, TVersaoNFSe Versao);
[[nodiscard]] TtribISSQN StrTotribISSQN(bool& ok, std::string_view s, TVersaoNFSe Versao);
std::string tpBMToStr(TtpBM t, TVersaoNFSe Versao);
[[nodiscard]] TtpBM StrTotpBM(bool& ok, std::string_view s, TVersaoNFSe Versao);
std::string mdPrestacaoToStr(TmdPrestacao t, TVersaoNFSe Versao);
[[nodiscard]] TmdPrestacao StrTomdPrestacao(bool& ok, std::string_view s, TVersaoNFSe Versao);
std::string tpImunidadeToStr(TtpImunidade t);
[[nodiscard]] TtpImunidade StrTotpImunidade(bool& ok, std::string_view s);
std::string tpRetISSQNToStr(TtpRetISSQN t);
[[nodiscard]] TtpRetISSQN StrTotpRetISSQN(bool& ok, std::string_view s);
std::string tpBMToStr(TtpBM t);
[[nodiscard]] TtpBM StrTotpBM(bool& ok, std::string_view s);
std::string tpSuspToStr(TtpSusp t);
[[nodiscard]] TtpSusp StrTotpSusp(bool& ok, std::string_view s);
std::string CSTToStr(TCST t);
[[nodiscard]] TCST StrToCST(bool& ok, std::string_view s);
std::string tpRetPisCofinsToStr(TtpRetPisCofins t);
[[nodiscard]] TtpRetPisCofins StrTotpRetPisCofins(bool& ok, std::string_view s);
std::string indTotTribToStr(TindTotTrib t);
[[nodiscard]] TindTotTrib StrToindTotTrib(bool& ok, std::string_view s);
std::string ambGerToStr(TambGer t);
[[nodiscard]] TambGer StrToambGer(bool& ok, std::string_view s);
std::string tpEmisToStr(TtpEmis t);
[[nodiscard]] TtpEmis StrTotpEmis(bool& ok, std::string_view s);
std::string procEmisToStr(TprocEmi t);
[[nodiscard]] TprocEmi StrToprocEmis(bool& ok, std::string_view s);
std::string tpEventoToStr(TtpEvento t);
[[nodiscard]] TtpEvento StrTotpEvento(bool& ok, std::string_view s);
std::string tpEventoToDesc(TtpEvento t);
std::string ParamMunicToStr(TParamMunic t);
[[nodiscard]] TNaoNIF StrToNaoNIF(bool& ok, std::string_view s);
std::string NaoNIFToStr(TNaoNIF t);

// Array style: value to code gives the empty text for a byte outside the type;
// code to value raises EVexaException on a miss. Readers that keep an unknown code
// use the arrays with the non-raising StrToEnumeradoArray.
extern const std::array<std::string_view, 5> TcMotivoEmisTIArrayStrings;
extern const std::array<std::string_view, 1> TfinNFSeArrayStrings;
extern const std::array<std::string_view, 3> TindFinalArrayStrings;
extern const std::array<std::string_view, 2> TindDestArrayStrings;
extern const std::array<std::string_view, 5> TtipoChaveDFeArrayStrings;
extern const std::array<std::string_view, 6> TtpReeRepResArrayStrings;

std::string cMotivoEmisTIToStr(TcMotivoEmisTI t);
[[nodiscard]] TcMotivoEmisTI StrTocMotivoEmisTI(std::string_view s);
std::string finNFSeToStr(TfinNFSe t);
[[nodiscard]] TfinNFSe StrTofinNFSe(std::string_view s);
std::string indFinalToStr(TindFinal t);
[[nodiscard]] TindFinal StrToindFinal(std::string_view s);
std::string indDestToStr(TindDest t);
[[nodiscard]] TindDest StrToindDest(std::string_view s);
std::string tipoChaveDFeToStr(TtipoChaveDFe t);
[[nodiscard]] TtipoChaveDFe StrTotipoChaveDFe(std::string_view s);
std::string tpReeRepResToStr(TtpReeRepRes t);
[[nodiscard]] TtpReeRepRes StrTotpReeRepRes(std::string_view s);

}  // namespace vexa

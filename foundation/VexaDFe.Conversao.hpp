// Code tables of the fiscal documents: the field types of the typed XML writer and
// reader, the signing-tag rule, and the conversions between enumerations and the short
// code texts they travel as in XML, JSON and INI text.
//
// Two styles of conversion:
// - Table style: a conversion routine states its table inline as two parallel lists
//   (code texts, values) and hands them to StrToEnumerado / EnumeradoToStr:
//
//     std::string SimNaoToStr(TSimNao t) { return EnumeradoToStr(t, {"1", "2"}, {snSim, snNao}); }
//     TSimNao StrToSimNao(bool& ok, std::string_view s) {
//       return StrToEnumerado(ok, s, {"1", "2"}, {snSim, snNao});
//     }
//
//   Text to value compares case-insensitively and untrimmed, examines every row and
//   lets the last matching row win; on a miss `ok` is false and the result is the
//   table's first value. Value to text also lets the last matching row win and gives
//   the empty text on a miss. They never raise.
// - Array style: one code text per value in a constant array indexed by the value; the
//   to-value routine compares exactly and raises EVexaException on a miss.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vexa {

// Field types of the typed XML writer and reader, in their fixed order.
enum TVexaTipoCampo : uint8_t {
  tcStr,
  tcInt,
  tcInt64,
  tcDat,
  tcDatHor,
  tcEsp,
  tcDe1,
  tcDe2,
  tcDe3,
  tcDe4,
  tcDe5,
  tcDe6,
  tcDe7,
  tcDe8,
  tcDe10,
  tcHor,
  tcDatCFe,
  tcHorCFe,
  tcDatVcto,
  tcDatHorCFe,
  tcBool,
  tcStrOrig,
  tcNumStr,
  tcDatUSA,
  tcBoolStr,
  tcDatBol
};

// When a message carries its signature element.
enum TVexaTagAssinatura : uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

enum TVexaTipoAmbiente : uint8_t { taProducao, taHomologacao };

// Kind of government entity.
enum TtpEnteGov : uint8_t { tcgNenhum, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios };

// Kind of operation with a government body or on real property: supply paid later
// ("1"), payment of a supply already made ("2"), supply already paid ("3"), payment
// ahead of the supply ("4"), supply and payment at once ("5").
enum TtpOperGov : uint8_t {
  togNenhum,
  togFornecimento,
  togRecebimentoPag,
  togFornecimentoPago,
  togRecebimentoPagAntecipado,
  togFornecimentoRecebimentoConcomitantes
};

// IBS/CBS tax situation code.
enum TCSTIBSCBS : uint8_t {
  cstNenhum,
  cst000,
  cst010,
  cst011,
  cst200,
  cst220,
  cst221,
  cst222,
  cst400,
  cst410,
  cst510,
  cst515,
  cst550,
  cst620,
  cst800,
  cst810,
  cst811,
  cst820,
  cst830,
  cst210  // added after the others: the values keep their ordinals
};

// Presumed-credit code.
enum TcCredPres : uint8_t { cpNenhum, cp01, cp02, cp03, cp04, cp05, cp06, cp07, cp08, cp09, cp10, cp11, cp12, cp13 };

// Emission kind of a fiscal document (codes "1" to "9", see qvdConversao).
enum TVexaTipoEmissao : uint8_t { teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine };

// Kind of fiscal-document event (descriptive names in qvdConversao). Scoped: several
// of its names are also NFS-e event kinds.
enum class TVexaTipoEvento : uint8_t {
  teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
  teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC, teInclusaoCondutor,
  teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe, teRegistroCTe,
  teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado, teMDFeCancelado,
  teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1, teCanPedProrrog2, teEventoFiscoPP1,
  teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2, teRegistroPassagemNFe, teConfInternalizacao,
  teCTeAutorizado, teMDFeAutorizado, tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque,
  teMDFeCancelado2, teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar, teCancCteComplementar,
  teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc, teAutorizadoRedespacho,
  teautorizadoRedespIntermed, teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst,
  teAlteracaoPoltrona, teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
  teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem, teEncerramentoFisco,
  teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe, teComprEntregaCTe, teCancComprEntregaCTe,
  teConfirmaServMDFe, teAlteracaoPagtoServMDFe, teCancPrestDesacordo, teInsucessoEntregaCTe,
  teCancInsucessoEntregaCTe, teInsucessoEntregaNFe, teCancInsucessoEntregaNFe, teConcFinanceira,
  teCancConcFinanceira, teRegistroPassagemMDFe, teCancGenerico, tePagIntegLibCredPresAdq, teImporALCZFM,
  tePerecPerdaRouboFurtoTranspContratFornec, teFornecNaoRealizPagAntec, teSolicApropCredPres,
  teDestItemConsPessoal, tePerecPerdaRouboFurtoTranspContratAqu, teAceiteDebitoApuracaoNotaCredito,
  teImobilizacaoItem, teSolicApropCredCombustivel, teSolicApropCredBensServicos,
  teManifPedTransfCredIBSSucessao, teManifPedTransfCredCBSSucessao
};

// ---------------------------------------------------------------------------
// Table style

// Index of the last row of AString equal to s ignoring letter case (accented letters
// fold too), or -1 when none is. Neither side is trimmed.
int IndiceEnumerado(std::string_view s, std::span<const std::string_view> AString);

// Text to value. ok tells whether any row matched; on a miss the result is the table's
// first value (the value of ordinal 0 for an empty table).
template <class E>
  requires std::is_enum_v<E>
E StrToEnumerado(bool& ok, std::string_view s, std::span<const std::string_view> AString,
                 std::span<const E> AEnumerados) {
  int i = IndiceEnumerado(s, AString);
  ok = i >= 0 && static_cast<size_t>(i) < AEnumerados.size();
  if (ok) return AEnumerados[static_cast<size_t>(i)];
  return AEnumerados.empty() ? E{} : AEnumerados.front();
}

template <class E>
  requires std::is_enum_v<E>
E StrToEnumerado(bool& ok, std::string_view s, std::initializer_list<std::string_view> AString,
                 std::initializer_list<E> AEnumerados) {
  return StrToEnumerado<E>(ok, s, std::span<const std::string_view>(AString.begin(), AString.size()),
                           std::span<const E>(AEnumerados.begin(), AEnumerados.size()));
}

// Value to text: the text of the last row whose value equals t; empty when none does.
template <class E>
  requires std::is_enum_v<E>
std::string EnumeradoToStr(E t, std::span<const std::string_view> AString, std::span<const E> AEnumerados) {
  std::string_view result;
  size_t n = AEnumerados.size() < AString.size() ? AEnumerados.size() : AString.size();
  for (size_t i = 0; i < n; ++i)
    if (AEnumerados[i] == t) result = AString[i];
  return std::string(result);
}

template <class E>
  requires std::is_enum_v<E>
std::string EnumeradoToStr(E t, std::initializer_list<std::string_view> AString,
                           std::initializer_list<E> AEnumerados) {
  return EnumeradoToStr<E>(t, std::span<const std::string_view>(AString.begin(), AString.size()),
                           std::span<const E>(AEnumerados.begin(), AEnumerados.size()));
}

// ---------------------------------------------------------------------------
// Array style: one code text per value, in ordinal order.

// Raises EVexaException "Valor string inválido para <AEnumName>: <s>".
[[noreturn]] void RaiseValorStringInvalido(std::string_view AEnumName, std::string_view s);

// The code text of t (empty for an ordinal outside the array).
template <class E, size_t N>
  requires std::is_enum_v<E>
std::string EnumeradoArrayToStr(E t, const std::array<std::string_view, N>& AArray) {
  size_t i = static_cast<size_t>(t);
  return i < N ? std::string(AArray[i]) : std::string();
}

// The first value whose code text equals s exactly (case-sensitive, untrimmed); on a
// miss ok is false and the result is the value of ordinal 0. Never raises.
template <class E, size_t N>
  requires std::is_enum_v<E>
E StrToEnumeradoArray(bool& ok, std::string_view s, const std::array<std::string_view, N>& AArray) {
  for (size_t i = 0; i < N; ++i)
    if (AArray[i] == s) {
      ok = true;
      return static_cast<E>(i);
    }
  ok = false;
  return static_cast<E>(0);
}

// The first value whose code text equals s exactly (case-sensitive, untrimmed); raises
// through RaiseValorStringInvalido with AEnumName on a miss.
template <class E, size_t N>
  requires std::is_enum_v<E>
E StrToEnumeradoArray(std::string_view s, const std::array<std::string_view, N>& AArray,
                      std::string_view AEnumName) {
  for (size_t i = 0; i < N; ++i)
    if (AArray[i] == s) return static_cast<E>(i);
  RaiseValorStringInvalido(AEnumName, s);
}

extern const std::array<std::string_view, 2> TVexaTipoAmbienteArrayStrings;
extern const std::array<std::string_view, 5> TtpEnteGovArrayStrings;
extern const std::array<std::string_view, 6> TtpOperGovArrayStrings;
extern const std::array<std::string_view, 20> TCSTIBSCBSArrayStrings;
extern const std::array<std::string_view, 14> TcCredPresArrayStrings;

std::string TipoAmbienteToStr(TVexaTipoAmbiente t);

std::string tpEnteGovToStr(TtpEnteGov t);
// Exact comparison; raises EVexaException "Valor string inválido para TtpEnteGov: <s>" on a miss.
TtpEnteGov StrTotpEnteGov(std::string_view s);

std::string tpOperGovToStr(TtpOperGov t);
TtpOperGov StrTotpOperGov(std::string_view s);

std::string CSTIBSCBSToStr(TCSTIBSCBS t);
// The code of a situation kept as read: t's code, or AOutro (a code outside the table,
// kept as text) when t is cstNenhum.
std::string CSTIBSCBSToStr(TCSTIBSCBS t, std::string_view AOutro);
TCSTIBSCBS StrToCSTIBSCBS(std::string_view s);

std::string cCredPresToStr(TcCredPres t);
TcCredPres StrTocCredPres(std::string_view s);

}  // namespace vexa

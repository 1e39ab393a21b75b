/*
 * Converts between enumeration values or state abbreviations and the codes or names that stand for
 * them. Each conversion rests on two parallel lists: the entry at one index of the first answers
 * to the entry at the same index of the second. The state lookup scans its list here, while the
 * enumerations go through EnumeradoToStr and StrToEnumerado. Nothing is kept between calls, so the
 * functions can be called in any order. An entry added, moved or removed in one list needs the
 * same change at the same place in the other.
 */
#include "qvdConversao.hpp"

namespace vexa {

// A const at namespace scope is local to its source file by default; the extern declarations in
// the included header are what let other files link to this array and the next.
const std::array<std::string_view, 27> DFeUF = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
const std::array<int32_t, 27> DFeUFCodigo = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
                                             25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

// The index of the match picks the code: "SP" is found at index 24, and DFeUFCodigo[24] is 35.
// "sp" or "SP " matches nothing and ends in -1, which no state has as its code.
int32_t UFtoCUF(std::string_view UF) {
  for (size_t i = 0; i < DFeUF.size(); ++i)
    if (DFeUF[i] == UF) return DFeUFCodigo[i];
  return -1;
}

// The code follows from the place in the list, not from the enumerator's numeric value: teSVCAN
// stands sixth and gives "6".
std::string TpEmisToStr(TVexaTipoEmissao t) {
  return EnumeradoToStr(t, {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
                        {teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine});
}

std::string TpAmbToStr(TVexaTipoAmbiente t) { return EnumeradoToStr(t, {"1", "2"}, {taProducao, taHomologacao}); }

// Test ok before using the result: the value returned on failure, taProducao, is also what a valid
// "1" gives.
TVexaTipoAmbiente StrToTpAmb(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2"}, {taProducao, taHomologacao});
}

namespace {

using E = TVexaTipoEvento;

// Eleven kinds have no name: teComprEntrega, teCancComprEntrega, teInclusaoDFe,
// teAutorizadoSubstituicao, teAutorizadoAjuste, teLiberacaoPrazoCancelado,
// tePagamentoOperacao, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
// teInsucessoEntregaNFe and teCancInsucessoEntregaNFe.
constexpr E kEventos[] = {
    E::teNaoMapeado, E::teCCe, E::teCancelamento, E::teManifDestConfirmacao, E::teManifDestCiencia,
    E::teManifDestDesconhecimento, E::teManifDestOperNaoRealizada, E::teEncerramento, E::teEPEC,
    E::teInclusaoCondutor, E::teMultiModal, E::teRegistroPassagem, E::teRegistroPassagemBRId, E::teEPECNFe,
    E::teRegistroCTe, E::teRegistroPassagemNFeCancelado, E::teRegistroPassagemNFeRFID, E::teCTeCancelado,
    E::teMDFeCancelado, E::teVistoriaSuframa, E::tePedProrrog1, E::tePedProrrog2, E::teCanPedProrrog1,
    E::teCanPedProrrog2, E::teEventoFiscoPP1, E::teEventoFiscoPP2, E::teEventoFiscoCPP1,
    E::teEventoFiscoCPP2, E::teRegistroPassagemNFe, E::teConfInternalizacao, E::teCTeAutorizado,
    E::teMDFeAutorizado, E::tePrestDesacordo, E::teGTV, E::teMDFeAutorizado2, E::teNaoEmbarque,
    E::teMDFeCancelado2, E::teMDFeAutorizadoComCTe, E::teRegPasNfeProMDFe, E::teRegPasNfeProMDFeCte,
    E::teRegPasAutMDFeComCte, E::teCancelamentoMDFeAutComCTe, E::teAverbacaoExportacao,
    E::teAutCteComplementar, E::teCancCteComplementar, E::teCTeSubstituicao, E::teCTeAnulacao,
    E::teLiberacaoEPEC, E::teLiberacaoPrazoCanc, E::teAutorizadoRedespacho, E::teautorizadoRedespIntermed,
    E::teAutorizadoSubcontratacao, E::teautorizadoServMultimodal, E::teCancSubst, E::teAlteracaoPoltrona,
    E::teExcessoBagagem, E::teEncerramentoFisco, E::teComprEntregaNFe, E::teCancComprEntregaNFe,
    E::teAtorInteressadoNFe, E::teComprEntregaCTe, E::teCancComprEntregaCTe, E::teCancPrestDesacordo,
    E::teInsucessoEntregaCTe, E::teCancInsucessoEntregaCTe, E::teConcFinanceira, E::teCancConcFinanceira,
    E::teRegistroPassagemMDFe, E::teCancGenerico, E::tePagIntegLibCredPresAdq, E::teImporALCZFM,
    E::tePerecPerdaRouboFurtoTranspContratFornec, E::teFornecNaoRealizPagAntec, E::teSolicApropCredPres,
    E::teDestItemConsPessoal, E::tePerecPerdaRouboFurtoTranspContratAqu,
    E::teAceiteDebitoApuracaoNotaCredito, E::teImobilizacaoItem, E::teSolicApropCredCombustivel,
    E::teSolicApropCredBensServicos, E::teManifPedTransfCredIBSSucessao, E::teManifPedTransfCredCBSSucessao,
};

// Entry i names kEventos[i]. The names are typed by hand because some differ from the enumerator:
// teCancSubst is "CancelamentoPorSubstituicao", and teautorizadoRedespIntermed starts with a
// capital here.
constexpr std::string_view kNomesEventos[] = {
    "NaoMapeado", "CCe", "Cancelamento", "ManifDestConfirmacao", "ManifDestCiencia",
    "ManifDestDesconhecimento", "ManifDestOperNaoRealizada", "Encerramento", "EPEC", "InclusaoCondutor",
    "MultiModal", "RegistroPassagem", "RegistroPassagemBRId", "EPECNFe", "RegistroCTe",
    "RegistroPassagemNFeCancelado", "RegistroPassagemNFeRFID", "CTeCancelado", "MDFeCancelado",
    "VistoriaSuframa", "PedProrrog1", "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2", "EventoFiscoPP1",
    "EventoFiscoPP2", "EventoFiscoCPP1", "EventoFiscoCPP2", "RegistroPassagemNFe", "ConfInternalizacao",
    "CTeAutorizado", "MDFeAutorizado", "PrestDesacordo", "GTV", "MDFeAutorizado2", "NaoEmbarque",
    "MDFeCancelado2", "MDFeAutorizadoComCTe", "RegPasNfeProMDFe", "RegPasNfeProMDFeCte",
    "RegPasAutMDFeComCte", "CancelamentoMDFeAutComCTe", "AverbacaoExportacao", "AutCteComplementar",
    "CancCteComplementar", "CTeSubstituicao", "CTeAnulacao", "LiberacaoEPEC", "LiberacaoPrazoCanc",
    "AutorizadoRedespacho", "AutorizadoRedespIntermed", "AutorizadoSubcontratacao",
    "AutorizadoServMultimodal", "CancelamentoPorSubstituicao", "AlteracaoPoltrona", "ExcessoBagagem",
    "EncerramentoFisco", "ComprEntregaNFe", "CancComprEntregaNFe", "AtorInteressadoNFe", "ComprEntregaCTe",
    "CancComprEntregaCTe", "CancPrestDesacordo", "InsucessoEntregaCTe", "CancInsucessoEntregaCTe",
    "ConcFinanceira", "CancConcFinanceira", "RegistroPassagemMDFe", "CancGenerico", "PagIntegLibCredPresAdq",
    "ImporALCZFM", "PerecPerdaRouboFurtoTranspContratFornec", "FornecNaoRealizPagAntec",
    "SolicApropCredPres", "DestItemConsPessoal", "PerecPerdaRouboFurtoTranspContratAqu",
    "AceiteDebitoApuracaoNotaCredito", "ImobilizacaoItem", "SolicApropCredCombustivel",
    "SolicApropCredBensServicos", "ManifPedTransfCredIBSSucessao", "ManifPedTransfCredCBSSucessao",
};

// Stops the build when the tables differ in length, so a new kind needs an entry in both and a new
// count here. It compares lengths only: two names in swapped places still compile, so check the
// order by eye.
static_assert(std::size(kEventos) == 82 && std::size(kNomesEventos) == 82);

}  // namespace

// teNaoMapeado has an entry of its own and gives "NaoMapeado", so an empty result means a kind
// absent from kEventos, not an unmapped event.
std::string TpEventoToDescStr(TVexaTipoEvento t) {
  return EnumeradoToStr<E>(t, kNomesEventos, kEventos);
}

}  // namespace vexa

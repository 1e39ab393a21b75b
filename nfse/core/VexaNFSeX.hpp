// The NFS-e component: the fiscal-document component that callers drive to issue,
// query, cancel and substitute service invoices.
//
// It holds the NFS-e configuration, the sixteen response objects and the provider of
// the selected municipality. Every operation checks that a provider is selected,
// clears its response object, copies the caller's arguments into it and runs the
// provider's operation; results, errors and alerts are then read from the response.
// Emitir adds the follow-up queries of an asynchronous lot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VexaDFe.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXWebservices.hpp"

namespace vexa {

class TNFSe;
class TNotasFiscais;
class TVexaNFSeXDANFSeClass;
namespace platform {
class IVexaClock;
}

// Blocking wait of the given number of milliseconds.
using TVexaNFSeXAguardar = std::function<void(uint32_t Milissegundos)>;
// A query of the follow-up of a sent lot about to be made: the situation queries are
// attempt ATentativa (from 1) of at most ATotal; the lot query that reads the result
// (after them, or alone) is ATentativa 0.
using TVexaNFSeXConsultaAposEnvio = std::function<void(int ATentativa, int ATotal)>;

class TVexaNFSeX : public TVexaDFe, public INFSeConfigOwner {
public:
  TVexaNFSeX();
  ~TVexaNFSeX() override;

  TConfiguracoesNFSe& Configuracoes() { return static_cast<TConfiguracoesNFSe&>(TVexaDFe::Configuracoes()); }
  TStatusVexaNFSe Status() const { return FStatus; }
  const IVexaNFSeXProviderPtr& Provider() const { return FProvider; }
  TWebServices& WebService() const { return *FWebService; }
  // The invoices the component works on.
  TNotasFiscais& NotasFiscais() const { return *FNotasFiscais; }

  // The linked DANFSe printout (not owned; nullptr when none). Linking tells the
  // printout too, and freeing either side clears the other's link.
  TVexaNFSeXDANFSeClass* DANFSE() const { return FDANFSE; }
  void SetDANFSE(TVexaNFSeXDANFSeClass* Value);

  // The waits of Emitir (the first wait and the interval between situation
  // queries). Sleeps the calling thread by default; tests put their own in.
  TVexaNFSeXAguardar Aguardar;
  // Told before each query Emitir makes to follow a sent lot; nothing by default.
  TVexaNFSeXConsultaAposEnvio OnConsultaAposEnvio;
  // The clock of the moments the component takes: the moment an answer is read (asked
  // once for the whole answer), which the readers that date an NFS-e by its reading
  // give every NFS-e of it, and the current moment of the other reads. nullptr: the
  // machine's clock. Not owned.
  platform::IVexaClock* Relogio = nullptr;

  // Stores the status and fires OnStatusChange, only when it changes.
  void SetStatus(TStatusVexaNFSe stNewStatus);

  // IDFeConfigOwner / INFSeConfigOwner
  std::string GetNomeModeloDFe() override { return "NFSe"; }
  std::string GetNameSpaceURI() override { return ""; }
  void LerCidades() override;
  // Rebuilds the provider for Geral.Provedor and Geral.Versao and copies its
  // capabilities into the configuration; no provider when none is registered.
  void SetProvider() override;
  TConfigGeral* ConfigGeralProvedor() override;

  // Writes Provedor and Versao into the configuration; builds the provider unless
  // aProvedor is proNenhum (a provider built earlier then stays).
  void SetProvedor(TnfseProvedor aProvedor, TVersaoNFSe aVersao);

  void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                   const std::vector<std::string>* sMensagem = nullptr, const std::vector<std::string>* sCC = nullptr,
                   const std::vector<std::string>* Anexos = nullptr, TStream* StreamNFSe = nullptr,
                   const std::string& NomeArq = "", const std::vector<std::string>* sReplyTo = nullptr,
                   const std::vector<std::string>* sBCC = nullptr) override;

  // Identifier of an invoice in file names. Raises EVexaNFSeException without one.
  std::string GetNumID(const TNFSe* ANFSe);
  // Lower-case hexadecimal SHA-512 of the printable characters (codes 33 to 126) of
  // axml followed by the issuer's web-service access key, taken as Windows-1252 bytes.
  std::string GerarIntegridade(const std::string& axml);
  // Public consultation link of an NFS-e, from the provider's link templates.
  std::string LinkNFSe(const std::string& ANumNFSe, const std::string& ACodVerificacao,
                       const std::string& AChaveAcesso, const std::string& AValorServico, const std::string& aID);

  // ---- Operations
  void GerarLote(const std::string& aLote, int32_t aqMaxRps = 50, TmodoEnvio aModoEnvio = meAutomatico);
  // Sends a lot. After an accepted asynchronous lot, when Geral.ConsultaLoteAposEnvio
  // is set, waits, polls the lot situation until it is processed (3 or more) or the
  // attempts run out, and then queries the lot, as far as the provider offers these
  // queries. Then, with a DANFSe linked, prints the confirmed invoices of the list
  // when aImprimir is set.
  void Emitir(const std::string& aLote, TmodoEnvio aModoEnvio = meAutomatico, bool aImprimir = true);
  void ConsultarSituacao(const std::string& AProtocolo, const std::string& ANumLote = "");
  void ConsultarLoteRps(const std::string& AProtocolo, const std::string& ANumLote = "");
  void ConsultarNFSePorRps(const std::string& ANumRPS, const std::string& ASerie, const std::string& ATipo,
                           const std::string& ACodVerificacao = "", const std::string& ACNPJTomador = "",
                           const std::string& ANumLote = "");
  void ConsultarDPSPorChave(const std::string& aChave);
  // Sends the query already in WebService().ConsultaNFSe().InfConsultaNFSe() (the
  // response is not cleared).
  void ConsultarNFSe();
  void ConsultarLinkNFSe(const TInfConsultaLinkNFSe& AInfConsultaLinkNFSe);
  // The caller's CodMunicipio 0 is replaced, in the caller's record, by the
  // configured municipality code.
  void CancelarNFSe(TInfCancelamento& aInfCancelamento);
  void SubstituirNFSe(const std::string& ANumNFSe, const std::string& ASerieNFSe,
                      const std::string& ACodCancelamento, const std::string& AMotCancelamento,
                      const std::string& ANumLote, const std::string& ACodVerificacao,
                      const std::string& ANumNFSeSub = "");
  void SubstituirNFSe(TInfCancelamento& aInfCancelamento);
  void GerarToken();
  void EnviarEvento(const TInfEvento& aInfEvento);
  void ConsultarEvento(const std::string& aChave);
  void ConsultarEvento(const std::string& aChave, TtpEvento atpEvento);
  void ConsultarEvento(const std::string& aChave, TtpEvento atpEvento, int32_t aNumSeq);
  void ConsultarDFe(int64_t aNSU);
  void ConsultarDFe(const std::string& aChave);
  void ConsultarParametros(TParamMunic ATipoParamMunic, const std::string& ACodigoServico = "",
                           TDateTime ACompetencia = 0, const std::string& ANumeroBeneficio = "");
  void ConsultarSeqRps();
  void ObterDANFSE(const std::string& aChave);

  // ---- NFS-e queries by kind (each fills ConsultaNFSe and runs ConsultarNFSe)
  void ConsultarNFSeGenerico(const TInfConsultaNFSe& aInfConsultaNFSe);
  void ConsultarNFSePorChave(const std::string& aChave);
  void ConsultarNFSePorFaixa(const std::string& aNumeroInicial, const std::string& aNumeroFinal,
                             int32_t aPagina = 1);
  void ConsultarNFSePorNumero(const std::string& aNumero, int32_t aPagina = 1);
  void ConsultarNFSePorPeriodo(TDateTime aDataInicial, TDateTime aDataFinal, int32_t aPagina = 1,
                               const std::string& aNumeroLote = "", TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoPrestadoPorNumero(const std::string& aNumero, int32_t aPagina = 1,
                                             TDateTime aDataInicial = 0, TDateTime aDataFinal = 0,
                                             TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoPrestadoPorPeriodo(TDateTime aDataInicial, TDateTime aDataFinal, int32_t aPagina = 1,
                                              TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoPrestadoPorTomador(const std::string& aCNPJ, const std::string& aInscMun,
                                              int32_t aPagina = 1, TDateTime aDataInicial = 0,
                                              TDateTime aDataFinal = 0, TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoPrestadoPorIntermediario(const std::string& aCNPJ, const std::string& aInscMun,
                                                    int32_t aPagina = 1, TDateTime aDataInicial = 0,
                                                    TDateTime aDataFinal = 0, TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoTomadoPorNumero(const std::string& aNumero, int32_t aPagina = 1,
                                           TDateTime aDataInicial = 0, TDateTime aDataFinal = 0,
                                           TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoTomadoPorPeriodo(TDateTime aDataInicial, TDateTime aDataFinal, int32_t aPagina = 1,
                                            TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoTomadoPorPrestador(const std::string& aCNPJ, const std::string& aInscMun,
                                              int32_t aPagina = 1, TDateTime aDataInicial = 0,
                                              TDateTime aDataFinal = 0, TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoTomadoPorTomador(const std::string& aCNPJ, const std::string& aInscMun,
                                            int32_t aPagina = 1, TDateTime aDataInicial = 0,
                                            TDateTime aDataFinal = 0, TtpPeriodo aTipoPeriodo = tpEmissao);
  void ConsultarNFSeServicoTomadoPorIntermediario(const std::string& aCNPJ, const std::string& aInscMun,
                                                  int32_t aPagina = 1, TDateTime aDataInicial = 0,
                                                  TDateTime aDataFinal = 0, TtpPeriodo aTipoPeriodo = tpEmissao);

protected:
  std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override;
  void Notification(TVexaComponent* AComponent, TOperation Operation) override;

private:
  // The provider; EVexaNFSeException "Nenhum provedor selecionado" without one.
  IVexaNFSeXProvider& ProviderObrigatorio() const;
  // Clears ConsultaNFSe and sets the query kind with an XML answer.
  TInfConsultaNFSe& NovaConsultaNFSe(TtpConsulta tpConsulta);
  void ConsultarServicoPorNumero(TtpConsulta tpConsulta, const std::string& aNumero, int32_t aPagina,
                                 TDateTime aDataInicial, TDateTime aDataFinal, TtpPeriodo aTipoPeriodo);
  // The party fields CampoCNPJ and CampoIM (none when nullptr), page and period.
  void ConsultarServicoPorParte(TtpConsulta tpConsulta, std::string TInfConsultaNFSe::*CampoCNPJ,
                                std::string TInfConsultaNFSe::*CampoIM, const std::string& aCNPJ,
                                const std::string& aInscMun, int32_t aPagina, TDateTime aDataInicial,
                                TDateTime aDataFinal, TtpPeriodo aTipoPeriodo);
  void ConsultarEventoComum(const std::string& aChave, TtpEvento atpEvento, int32_t nSeqEvento);
  void ConsultarDFeComum(int64_t aNSU, const std::string& aChave);
  void ChecarSubstituicao(const std::string& NumeroNFSe, const std::string& CodCancelamento);
  void SubstituirComum(const TInfCancelamento& aInfCancelamento);
  void ConsultasAposEnvio();

  IVexaNFSeXProviderPtr FProvider;
  TVexaNFSeXDANFSeClass* FDANFSE = nullptr;
  TStatusVexaNFSe FStatus = stNFSeIdle;
  std::unique_ptr<TWebServices> FWebService;
  std::unique_ptr<TNotasFiscais> FNotasFiscais;
};

}  // namespace vexa

// Base of every fiscal-document component: owns the configuration, the security facade
// and the service catalogue; saves XML files as UTF-8, finds schema files by version,
// logs and raises the framework's exception, and sends a document by e-mail through a
// linked mail component.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VexaBase.hpp"
#include "VexaCatalogoIni.hpp"
#include "VexaDFe.Conversao.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaDFeSSL.hpp"

namespace vexa {


class TStream;
class TVexaMailBase;
class TVexaIntegrador;

// Replaces the transport of a web-service call.
using TVexaDFeOnTransmit =
    std::function<void(const std::string& Dados, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType, std::string& Resposta, int32_t& HTTPResultCode,
                       int32_t& InternalErrorCode)>;
// Called when a web-service call fails.
using TVexaDFeOnTransmitError =
    std::function<void(int32_t HttpError, int32_t InternalError, const std::string& URL,
                       const std::string& DadosEnviados, const std::string& SoapAction, bool& Retentar,
                       bool& Tratado)>;
// Called after a call.
using TVexaDFeOnTransmitted = std::function<void(const std::string& XML, int32_t HTTPResultCode)>;
// Log hook: setting Tratado keeps a logged error from being raised.
using TVexaGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

class TVexaDFe : public TVexaComponent, public IDFeConfigOwner {
public:
  TVexaDFe();
  ~TVexaDFe() override;

  TDFeSSL& SSL() { return *FSSL; }
  // The configuration root, made by CreateConfiguracoes at the first use (so a
  // descendant's own configuration classes are used); the facade is then filled from it.
  TConfiguracoes& Configuracoes();

  TVexaMailBase* MAIL() const { return FMAIL; }
  void SetMAIL(TVexaMailBase* AValue);
  // Linked fiscal integrator client (not owned; cleared when it is destroyed).
  TVexaIntegrador* Integrador() const { return FIntegrador; }
  void SetIntegrador(TVexaIntegrador* AValue);

  TVexaDFeOnTransmit OnTransmit;
  TVexaDFeOnTransmitError OnTransmitError;
  TVexaDFeOnTransmitted OnTransmitted;
  std::function<void(TVexaDFe& Sender)> OnStatusChange;
  TVexaGravarLog OnGerarLog;
  const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() const { return FSSL->AntesDeAssinar; }
  void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar AValue) { FSSL->AntesDeAssinar = std::move(AValue); }
  // Called when a web-service request is about to go out (the security facade's
  // AntesDeEnviar): its connection is up and nothing of it has been sent yet.
  const std::function<void()>& OnAntesDeEnviar() const { return FSSL->AntesDeEnviar; }
  void SetOnAntesDeEnviar(std::function<void()> AValue) { FSSL->AntesDeEnviar = std::move(AValue); }

  // IDFeConfigOwner
  TDFeSSL& GetSSL() override { return *FSSL; }
  std::string GetNomeModeloDFe() override { return ""; }
  virtual std::string GetNameSpaceURI() { return ""; }
  virtual std::string NomeServicoToNomeSchema(const std::string& /*NomeServico*/) { return ""; }

  // Saves ConteudoXML as a UTF-8 file: NomeArquivo may be a full name or a bare name
  // placed into aPath (else Arquivos.PathSalvar). ConteudoEhUTF8: the text already holds
  // UTF-8. Failures go to the log hook and are raised unless it handles them (then the
  // result is false). AGravado, when given, receives the full name of the file written
  // (empty when none was).
  bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = "",
              bool ConteudoEhUTF8 = true, std::string* AGravado = nullptr);

  // Full name of the schema file NomeSchema of version AVersao, or of the nearest lower
  // version found (AVersao then holds it; 0 and the empty text when none).
  virtual std::string AchaArquivoSchema(const std::string& NomeSchema, double& AVersao);
  // The version part of a schema file name ("..._v2.04.xsd" gives "2.04").
  virtual std::string ExtrairVersaoNomeArquivoSchema(const std::string& ArqSchema);
  virtual std::string VersaoSchemaDoubleToString(double AVersao);
  virtual double VersaoSchemaStringToDouble(const std::string& AVersao);

  void FazerLog(const std::string& Msg, bool& Tratado);
  // Logs "ERRO: " + the message (Msg, E's message or both) and raises
  // EVexaDFeException unless the log hook handles it.
  void GerarException(const std::string& Msg, const std::exception* E = nullptr);

  // Fills the linked mail component and sends: the message lines are the HTML body,
  // and the plain-text body is their text without tags, a line break where the HTML
  // breaks a line ("<br>").
  virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem = nullptr,
                           const std::vector<std::string>* sCC = nullptr,
                           const std::vector<std::string>* Anexos = nullptr, TStream* StreamNFe = nullptr,
                           const std::string& NomeArq = "", const std::vector<std::string>* sReplyTo = nullptr,
                           const std::vector<std::string>* sBCC = nullptr);

  // ---- Service catalogue
  // Loads the catalogue: the lines of WebServices.Params when a caller filled them,
  // else the catalogue of its source (WebServices.CatalogoDaOrigem: the external file or
  // the embedded resource, parsed once per process and shared by every component;
  // Params stays empty). With ApenasSeNaoLido only the first time.
  virtual void LerParamsIni(bool ApenasSeNaoLido);
  // Address, WSDL and SOAP action of a service: section ModeloDFe_UF_P or _H, with
  // versioned keys and "Usar" redirection between sections. Versao: in, the version
  // wanted; out, the version found (unchanged when none).
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TVexaTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction);
  void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF, TVexaTipoAmbiente TipoAmbiente,
                          const std::string& NomeServico, double& Versao, std::string& URL);
  virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TVexaTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);
  virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TVexaTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase);
  // Key NomeServico of section NomeSessao at the version Versao, else at the highest
  // listed version below it, else without version suffix.
  void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                               std::string& URL);
  void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                   std::string& Servico);
  // The catalogue as loaded by LerParamsIni (empty before it).
  const TCatalogoIni& IniParams() const;
  // The catalogue LerParamsIni took from its source (file or embedded resource);
  // nullptr before it, or when it came from the lines of Params.
  const std::shared_ptr<const TCatalogoIni>& CatalogoDaOrigemCarregado() const { return FCatalogoDaOrigem; }

protected:
  virtual std::unique_ptr<TConfiguracoes> CreateConfiguracoes();
  void Notification(TVexaComponent* AComponent, TOperation Operation) override;

private:
  std::unique_ptr<TDFeSSL> FSSL;
  std::unique_ptr<TConfiguracoes> FConfiguracoes;
  TVexaMailBase* FMAIL = nullptr;
  TVexaIntegrador* FIntegrador = nullptr;
  std::vector<std::string> FListaDeArquivosDeSchemas;
  std::string FPathArquivosSchemas;
  std::shared_ptr<const TCatalogoIni> FIniParams;
  std::shared_ptr<const TCatalogoIni> FCatalogoDaOrigem;
  std::string FSeparadorVersao = "_v";
};

}  // namespace vexa

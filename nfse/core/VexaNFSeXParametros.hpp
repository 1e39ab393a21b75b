// The five parameter objects through which a provider describes itself: general
// settings (TConfigGeral), web-service versions and addresses (TConfigWebServices),
// message prefixes and document elements (TConfigMsgDados), signing switches
// (TConfigAssinar) and schema files (TConfigSchemas).
//
// They are plain data: the provider base sets their defaults, the provider's own
// configuration step and the catalogue loaders fill them. A fresh object has every
// text empty, every flag false, every enumeration at its first member and every
// number 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXConversao.hpp"

namespace vexa {

class TCatalogoIni;
using TCatalogoNFSe = TCatalogoIni;

// The provider's "Params" value: name:value pairs separated by "|", kept as
// name=value lines.
class TVexaNFSeXConfigParams {
public:
  // The last text set, trimmed.
  const std::string& AsString() const { return FAsString; }
  // Parses AValue: nothing happens when it equals AsString; otherwise the trimmed text
  // is kept, every ':' becomes '=' and the text is split at every '|' into lines that
  // are appended to the list (the list is not emptied first).
  void SetAsString(std::string_view AValue);

  // True when some line's name (the text before its first '=') equals AParam trimmed,
  // letter case ignored.
  bool TemParametro(std::string_view AParam) const;
  // The text after the first '=' of the first line named AParam (case ignored);
  // empty when there is none.
  std::string ValorParametro(std::string_view AParam) const;
  // True when AValor occurs, letter case ignored, in ValorParametro(AParam); an empty
  // AValor gives false.
  bool ParamTemValor(std::string_view AParam, std::string_view AValor) const;

  const std::vector<std::string>& Linhas() const { return FLinhas; }

private:
  std::string FAsString;
  std::vector<std::string> FLinhas;
};

// What the provider needs to authenticate a call.
struct TVexaNFSeXAutenticacao {
  bool RequerCertificado = false;
  bool RequerLogin = false;
  bool RequerChaveAcesso = false;
  bool RequerChaveAutorizacao = false;
  bool RequerFraseSecreta = false;
};

// The operations the provider offers.
struct TVexaNFSeXServicosDispobilizados {
  bool EnviarLoteAssincrono = false;
  bool EnviarLoteSincrono = false;
  bool EnviarUnitario = false;
  bool ConsultarSituacao = false;
  bool ConsultarLote = false;
  bool ConsultarRps = false;
  bool ConsultarNfse = false;
  bool ConsultarFaixaNfse = false;
  bool ConsultarServicoPrestado = false;
  bool ConsultarServicoTomado = false;
  bool CancelarNfse = false;
  bool SubstituirNfse = false;
  bool GerarToken = false;
  bool EnviarEvento = false;
  bool ConsultarEvento = false;
  bool ConsultarDFe = false;
  bool ConsultarParam = false;
  bool ConsultarSeqRps = false;
  bool ConsultarLinkNfse = false;
  bool ConsultarNfseChave = false;
  bool TestarEnvio = false;
  bool ObterDANFSE = false;
};

// The provider's peculiarities.
struct TVexaNFSeXParticularidades {
  bool PermiteMaisDeUmServico = false;
  bool PermiteTagOutrasInformacoes = false;
  bool AtendeReformaTributaria = false;
};

class TConfigGeral {
public:
  TConfigGeral();
  ~TConfigGeral();
  TConfigGeral(const TConfigGeral&) = delete;
  TConfigGeral& operator=(const TConfigGeral&) = delete;

  // Params.AsString := key "Params" of ASession (empty when missing).
  void LoadParams(const TCustomIniFile& aini, std::string_view ASession);
  void LoadParams(const TCatalogoNFSe& aini, std::string_view ASession);

  std::string Identificador;
  std::string QuebradeLinha;
  bool UseCertificateHTTP = false;
  bool UseAuthorizationHeader = false;
  int32_t NumMaxRpsGerar = 0;
  int32_t NumMaxRpsEnviar = 0;
  int32_t NumMinRpsEnviar = 0;
  bool TabServicosExt = false;
  TmodoEnvio ModoEnvio = meAutomatico;
  bool ConsultaSitLote = false;
  bool ConsultaLote = false;
  bool ConsultaNFSe = false;
  bool ConsultaPorFaixa = false;
  bool CancPreencherMotivo = false;
  bool CancPreencherSerieNfse = false;
  bool CancPreencherCodVerificacao = false;
  bool ConsultaPorFaixaPreencherNumNfseFinal = false;
  TVexaNFSeXConfigParams& Params() const { return *FParams; }
  TnfseProvedor Provedor = proNenhum;
  TVersaoNFSe Versao = ve100;
  std::string xMunicipio;
  TVexaTipoAmbiente Ambiente = taProducao;
  std::string CodIBGE;
  bool DetalharServico = false;
  TLayout Layout = loABRASF;
  std::string IniTabServicos;
  TFormatoArq FormatoArqEnvio = tfaXml;
  TFormatoArq FormatoArqRetorno = tfaXml;
  TFormatoArq FormatoArqEnvioSoap = tfaXml;
  TFormatoArq FormatoArqRetornoSoap = tfaXml;
  TFormatoArq FormatoArqRecibo = tfaXml;
  TFormatoArq FormatoArqNota = tfaXml;
  TFormatoArq FormatoArqEvento = tfaXml;
  bool ImprimirLocalPrestServ = false;
  TVexaNFSeXAutenticacao& Autenticacao() const { return *FAutenticacao; }
  TVexaNFSeXServicosDispobilizados& ServicosDisponibilizados() const { return *FServicosDisponibilizados; }
  TVexaNFSeXParticularidades& Particularidades() const { return *FParticularidades; }
  bool ImprimirOptanteSN = false;

private:
  std::unique_ptr<TVexaNFSeXConfigParams> FParams;
  std::unique_ptr<TVexaNFSeXAutenticacao> FAutenticacao;
  std::unique_ptr<TVexaNFSeXServicosDispobilizados> FServicosDisponibilizados;
  std::unique_ptr<TVexaNFSeXParticularidades> FParticularidades;
};

// Addresses of one environment. LinkURL is the template of a note's public link,
// NameSpace and XMLNameSpace the namespaces of the SOAP body and of the data message,
// SoapAction the SOAP action base; every other member is the address of one operation.
struct TWebserviceInfo {
  std::string LinkURL;
  std::string NameSpace;
  std::string XMLNameSpace;
  std::string Recepcionar;
  std::string ConsultarLote;
  std::string ConsultarNFSeRps;
  std::string ConsultarSituacao;
  std::string ConsultarNFSe;
  std::string ConsultarNFSePorChave;
  std::string ConsultarNFSePorFaixa;
  std::string ConsultarNFSeServicoPrestado;
  std::string ConsultarNFSeServicoTomado;
  std::string ConsultarLinkNFSe;
  std::string CancelarNFSe;
  std::string GerarNFSe;
  std::string RecepcionarSincrono;
  std::string SubstituirNFSe;
  std::string AbrirSessao;
  std::string FecharSessao;
  std::string TesteEnvio;
  std::string SoapAction;
  std::string GerarToken;
  std::string EnviarEvento;
  std::string ConsultarEvento;
  std::string ConsultarDFe;
  std::string ConsultarParam;
  std::string ConsultarSeqRps;
  std::string ObterDANFSE;
};

// The operation addresses in the order the address loaders read their keys
// ("Pro"/"Hom" + Nome); Recepcionar comes first and is the default of all others.
struct TCampoEnderecoWebservice {
  std::string_view Nome;
  std::string TWebserviceInfo::*Campo;
};
const std::vector<TCampoEnderecoWebservice>& CamposEnderecoWebservice();

// A value a provider takes from the municipality catalogue and cannot work without.
struct TExigenciaCatalogo {
  enum TValor : std::uint8_t {
    ecNameSpace,             // NameSpace of the environment in use
    ecXMLNameSpace,          // XMLNameSpace of the environment in use
    ecSoapAction,            // SoapAction of the environment in use
    ecXMLNameSpaceProducao,  // XMLNameSpace of production, read in both environments
    ecParametro,             // the Params key Parametro (the same in both environments)
  };
  TValor Valor = ecNameSpace;
  std::string Parametro{};  // ecParametro: the key ("CodigoCidade")
  std::string Descricao{};  // what the value holds, for the message ("idEntidade"); may be empty
};

class TConfigWebServices {
public:
  TConfigWebServices();
  ~TConfigWebServices();
  TConfigWebServices(const TConfigWebServices&) = delete;
  TConfigWebServices& operator=(const TConfigWebServices&) = delete;

  // Operation addresses from keys "ProRecepcionar" ... "ProConsultarSeqRps": an
  // operation without its own key takes the Recepcionar address just read.
  void LoadUrlProducao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadUrlHomologacao(const TCustomIniFile& aini, std::string_view ASession);
  // "ProLinkURL" / "HomLinkURL", "ProNameSpace" ..., each empty when missing.
  void LoadLinkUrlProducao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadLinkUrlHomologacao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadNameSpaceProducao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadNameSpaceHomologacao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadXMLNameSpaceProducao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadXMLNameSpaceHomologacao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadSoapActionProducao(const TCustomIniFile& aini, std::string_view ASession);
  void LoadSoapActionHomologacao(const TCustomIniFile& aini, std::string_view ASession);

  // The same loaders over the parsed municipality catalogue.
  void LoadUrlProducao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadUrlHomologacao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadLinkUrlProducao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadLinkUrlHomologacao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadNameSpaceProducao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadNameSpaceHomologacao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadXMLNameSpaceProducao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadXMLNameSpaceHomologacao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadSoapActionProducao(const TCatalogoNFSe& aini, std::string_view ASession);
  void LoadSoapActionHomologacao(const TCatalogoNFSe& aini, std::string_view ASession);

  std::string VersaoDados;
  std::string VersaoAtrib;
  std::string AtribVerLote;
  // What the provider takes from the catalogue and cannot work without: an operation
  // that finds one of them missing stops before anything is built (the provider base's
  // FaltasNoCatalogo), naming the key.
  std::vector<TExigenciaCatalogo> Exigidos;
  TWebserviceInfo& Producao() const { return *FProducao; }
  TWebserviceInfo& Homologacao() const { return *FHomologacao; }

private:
  std::unique_ptr<TWebserviceInfo> FProducao;
  std::unique_ptr<TWebserviceInfo> FHomologacao;
};

// One message's document: its namespace, the element that carries the signed content
// and the document element; AssinaturaApos names the document element's child that the
// signature follows where the schema wants it there (empty: the signature comes last).
struct TDocElement {
  std::string xmlns;
  std::string InfElemento;
  std::string DocElemento;
  std::string AssinaturaApos{};  // {}: initialisers giving only the first three stay complete
};

class TConfigMsgDados {
public:
  TConfigMsgDados();
  ~TConfigMsgDados();
  TConfigMsgDados(const TConfigMsgDados&) = delete;
  TConfigMsgDados& operator=(const TConfigMsgDados&) = delete;

  std::string Prefixo;
  std::string PrefixoTS;
  std::string DadosCabecalho;

  TDocElement& XmlRps() const { return *F[0]; }
  TDocElement& LoteRps() const { return *F[1]; }
  TDocElement& LoteRpsSincrono() const { return *F[2]; }
  TDocElement& ConsultarSituacao() const { return *F[3]; }
  TDocElement& ConsultarLote() const { return *F[4]; }
  TDocElement& ConsultarNFSeRps() const { return *F[5]; }
  TDocElement& ConsultarNFSe() const { return *F[6]; }
  TDocElement& ConsultarNFSePorChave() const { return *F[7]; }
  TDocElement& ConsultarNFSePorFaixa() const { return *F[8]; }
  TDocElement& ConsultarNFSeServicoPrestado() const { return *F[9]; }
  TDocElement& ConsultarNFSeServicoTomado() const { return *F[10]; }
  TDocElement& ConsultarLinkNFSe() const { return *F[11]; }
  TDocElement& CancelarNFSe() const { return *F[12]; }
  TDocElement& GerarNFSe() const { return *F[13]; }
  TDocElement& SubstituirNFSe() const { return *F[14]; }
  TDocElement& AbrirSessao() const { return *F[15]; }
  TDocElement& FecharSessao() const { return *F[16]; }
  TDocElement& GerarToken() const { return *F[17]; }
  TDocElement& EnviarEvento() const { return *F[18]; }
  TDocElement& ConsultarEvento() const { return *F[19]; }
  TDocElement& ConsultarDFe() const { return *F[20]; }
  TDocElement& ConsultarParam() const { return *F[21]; }
  TDocElement& ConsultarSeqRps() const { return *F[22]; }
  TDocElement& ObterDANFSE() const { return *F[23]; }

  // The 24 descriptors in the order above.
  static constexpr int NumDocElements = 24;
  TDocElement& DocElement(int Index) const { return *F.at(static_cast<size_t>(Index)); }

  bool GerarNSLoteRps = false;
  bool GerarPrestadorLoteRps = false;
  bool UsarNumLoteConsLote = false;

private:
  std::vector<std::unique_ptr<TDocElement>> F;
};

// Which messages are signed, and how.
struct TConfigAssinar {
  bool Rps = false;
  bool LoteRps = false;
  bool ConsultarSituacao = false;
  bool ConsultarLote = false;
  bool ConsultarNFSeRps = false;
  bool ConsultarNFSe = false;
  bool ConsultarNFSePorChave = false;
  bool ConsultarNFSePorFaixa = false;
  bool ConsultarNFSeServicoPrestado = false;
  bool ConsultarNFSeServicoTomado = false;
  bool ConsultarLinkNFSe = false;
  bool CancelarNFSe = false;
  bool RpsGerarNFSe = false;
  bool LoteGerarNFSe = false;
  bool RpsSubstituirNFSe = false;
  bool SubstituirNFSe = false;
  bool AbrirSessao = false;
  bool FecharSessao = false;
  bool GerarToken = false;
  bool EnviarEvento = false;
  bool ConsultarEvento = false;
  bool ConsultarDFe = false;
  bool ConsultarParam = false;
  bool ConsultarSeqRps = false;
  bool ObterDANFSE = false;
  // The signature references the signed element by its identifier attribute.
  bool IncluirURI = false;
  bool AssinaturaAdicional = false;
  // The user's override of the provider's signing switches.
  TAssinaturas Assinaturas = taConfigProvedor;
  // Identifier prefix of the signature value element.
  std::string IdSignatureValue;
};

// Schema file name per operation ("***" marks an operation the provider lacks).
struct TConfigSchemas {
  std::string Recepcionar;
  std::string ConsultarSituacao;
  std::string ConsultarLote;
  std::string ConsultarNFSeRps;
  std::string ConsultarNFSe;
  std::string ConsultarNFSePorChave;
  std::string ConsultarNFSePorFaixa;
  std::string ConsultarNFSeServicoPrestado;
  std::string ConsultarNFSeServicoTomado;
  std::string CancelarNFSe;
  std::string GerarNFSe;
  std::string RecepcionarSincrono;
  std::string SubstituirNFSe;
  std::string AbrirSessao;
  std::string FecharSessao;
  std::string Teste;
  std::string GerarToken;
  std::string EnviarEvento;
  std::string ConsultarEvento;
  std::string ConsultarDFe;
  std::string ConsultarParam;
  std::string ConsultarSeqRps;
  std::string ConsultarLinkNFSe;
  std::string ObterDANFSE;
  bool Validar = false;
};

}  // namespace vexa

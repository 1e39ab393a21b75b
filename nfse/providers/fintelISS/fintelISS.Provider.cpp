/*
 * Builds one family table per layout and binds each provider class to its version. The 2.00 and
 * 2.04 tables turn the same kOperacoes rows into operations with different prefixes and answer
 * wrappers, while 2.02 starts from the finished 2.00 table and changes its signatures and
 * namespace. Each Familia() builds its table on first use and then returns the same instance. The
 * 2.02 and 2.04 providers add their capabilities after the inherited configuration.
 */
#include "fintelISS.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// Operation names are held without a prefix, so each layout can add its own.
struct LinhaFintel {
  TMetodo Metodo;
  const char* Operacao;
  const char* Resposta;
};
// The answer name is stored because it cannot be derived from the operation: RecepcionarLoteRps
// answers with EnviarLoteRpsResposta, and ConsultarNfsePorRps with ConsultarNfseRpsResposta.
const LinhaFintel kOperacoes[] = {
    {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
    {tmGerar, "GerarNfse", "GerarNfseResposta"},
    {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
    {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
    {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
    {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
};

// Defined above the registrations, so it is initialised before them; each table takes its own
// copy.
const std::vector<TPassoLimpeza> kLimpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

TFamiliaABRASF MontarFamiliafintelISS200() {
  TFamiliaABRASF f;
  // The tmGerar row becomes element "web:GerarNfse", action suffix "/GerarNfse" and answer names
  // "GerarNfseResult" and "GerarNfseResposta". The suffix is joined to AcaoBase, hence its slash.
  for (const LinhaFintel& l : kOperacoes)
    f.Operacoes.push_back({l.Metodo, {std::string("web:") + l.Operacao}, std::string("/") + l.Operacao,
                           {std::string(l.Operacao) + "Result", l.Resposta}});
  f.Corpo = {ftEscapado, "web:cabecalho", "web:xml", crNenhuma};
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.Namespaces = {{"web", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = kLimpeza;

  TConfigFamiliaABRASF& c = f.Config;
  // The 2.02 table inherits this version and schema unchanged, so an edit here affects both
  // layouts.
  c.VersaoDados = "2.02";
  c.Schema = "nfseV202.xsd";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

TFamiliaABRASF MontarFamiliafintelISS202() {
  TFamiliaABRASF f = MontarFamiliafintelISS200();
  TConfigFamiliaABRASF& c = f.Config;
  // The RPS is not signed; its messages are in the municipality's namespace.
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpaceProducao);
  return f;
}

TFamiliaABRASF MontarFamiliafintelISS204() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Only the default operations are discarded; the default body and namespaces stay in force.
  f.Operacoes.clear();
  // The answer is wrapped in "outputXML" for every operation, and the asynchronous lot answers
  // under a name other than the one in its row.
  for (const LinhaFintel& l : kOperacoes)
    f.Operacoes.push_back(
        {l.Metodo, {std::string("nfse:") + l.Operacao}, std::string("/") + l.Operacao,
         {"outputXML", l.Metodo == tmRecepcionar ? "RecepcionarLoteRpsResposta" : l.Resposta}});
  f.Limpeza = kLimpeza;

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.Schema = "nfseV204.xsd";
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

// Capabilities of the layouts with a list of services.
void ServicosDetalhados(TVexaNFSeXProvider& AProvedor) {
  AProvedor.ConfigGeral().DetalharServico = true;
  AProvedor.ConfigGeral().Particularidades().PermiteMaisDeUmServico = true;
  AProvedor.ConfigGeral().Particularidades().PermiteTagOutrasInformacoes = true;
}

// The three classes share one provider identifier and are told apart by the version list, so each
// version belongs to a single registration.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderfintelISS200> RegfintelISS200(profintelISS, {ve200});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderfintelISS202> RegfintelISS202(profintelISS, {ve202});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderfintelISS204> RegfintelISS204(profintelISS, {ve204});

}  // namespace

std::string TVexaNFSeXWebservicefintelISS200::TratarXmlRetornado(const std::string& aXML) {
  // Must follow the inherited clean-up: until the answer is decoded its tags are escaped text and
  // the attribute would not match. The leading space is part of the match, so <Numero
  // xsi:nil="true"/> becomes <Numero/>.
  return TrocarNasMarcas(TVexaNFSeXWebserviceFamiliaABRASF::TratarXmlRetornado(aXML), " xsi:nil=\"true\"", "");
}

const TFamiliaABRASF& TVexaNFSeProviderfintelISS200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliafintelISS200();
  return f;
}

const TFamiliaABRASF& TVexaNFSeProviderfintelISS202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliafintelISS202();
  return f;
}

void TVexaNFSeProviderfintelISS202::Configuracao() {
  // Runs before the changes below so that it cannot undo them.
  TVexaNFSeProviderfintelISSWeb::Configuracao();
  ServicosDetalhados(*this);
  ConfigWebServices().AtribVerLote.clear();
}

const TFamiliaABRASF& TVexaNFSeProviderfintelISS204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliafintelISS204();
  return f;
}

void TVexaNFSeProviderfintelISS204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ServicosDetalhados(*this);
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

}  // namespace vexa

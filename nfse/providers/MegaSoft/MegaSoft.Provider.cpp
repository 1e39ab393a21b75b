/*
 * Describes a service with two operations and withdraws the others from the family's offer. The
 * table is built once, at the first Familia call, and shared by the provider's instances, while
 * Configuracao sets the schema files. A query by RPS takes a detour in ValidarSchema:
 * ConsultaRpsSoNumero cuts the request down, the result is stored back, and only then does the
 * family's validation run.
 */
#include "MegaSoft.Provider.hpp"

#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaMegaSoft() {
  TFamiliaABRASF f;
  f.Operacoes = {
      {tmGerar, {"ws:GerarNfseRequest"}, "/GerarNfse", {"outputXML", "GerarNfseResposta"}},
      {tmConsultarNFSePorRps, {"ws:ConsultarNfsePorRpsRequest"}, "/ConsultarNfsePorRps",
       {"outputXML", "ConsultarNfseRpsResposta"}},
  };
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.AcaoBase = servico;
  f.Namespaces = {{"ws", servico}};
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverCaracteresDesnecessarios},
               {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.ModoEnvio = meUnitario;
  c.ConsultaNFSe = false;
  using S = TVexaNFSeXServicosDispobilizados;
  // These services have no row in Operacoes, so the two lists must change together: offering one
  // takes a row there and its removal here.
  c.ServicosRetirados = {&S::EnviarLoteAssincrono,     &S::EnviarLoteSincrono,       &S::ConsultarLote,
                         &S::ConsultarFaixaNfse,       &S::ConsultarServicoPrestado, &S::ConsultarServicoTomado,
                         &S::CancelarNfse,             &S::SubstituirNfse};
  c.Assinar = {&TConfigAssinar::RpsGerarNFSe};
  c.VersaoDados = "1.00";
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Schema = "***";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderMegaSoft200> RegMegaSoft(proMegaSoft);

}  // namespace

std::optional<std::string> ConsultaRpsSoNumero(const std::string& AEnvio) {
  // '<' never stands in text: these are the elements.
  const size_t serie = AEnvio.find("<Serie>");
  if (serie == std::string::npos) return std::nullopt;
  // The search starts at the series, so a closing tag that stands earlier cannot be matched.
  const size_t fim = AEnvio.find("</IdentificacaoRps>", serie);
  if (fim == std::string::npos) return std::nullopt;
  // The closing tag stays: with number 7, series A and type 1, the group keeps number 7 alone.
  return AEnvio.substr(0, serie) + AEnvio.substr(fim);
}

const TFamiliaABRASF& TVexaNFSeProviderMegaSoft200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaMegaSoft();
  return f;
}

void TVexaNFSeProviderMegaSoft200::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigGeral().ImprimirOptanteSN = false;
  TConfigSchemas& s = ConfigSchemas();
  s.GerarNFSe = "nfse_v01.xsd";
  s.ConsultarNFSeRps = "nfse_v01.xsd";
}

void TVexaNFSeProviderMegaSoft200::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  if (aMetodo == tmConsultarNFSePorRps) {
    const std::optional<std::string> consulta = ConsultaRpsSoNumero(Response.ArquivoEnvio);
    if (!consulta) {
      AdicionarErro(Response, Cod800,
                    std::string(Desc800) + "a consulta não traz a série e o tipo do RPS que o provedor dispensa.");
      return;
    }
    // The rewriting comes before the base call so that the shortened text is the one validated;
    // the lambda ignores its argument because the result is already computed.
    ReescreverEnvio(Response, [&](const std::string&) { return *consulta; });
  }
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
}

}  // namespace vexa

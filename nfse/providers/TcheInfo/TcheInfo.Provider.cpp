/*
 * Describes the three operations of the TcheInfo service and builds the header that carries the
 * issuer's credentials. The table is fixed and shared, so nothing that varies by issuer or
 * environment is in it; CabecalhoDaRequisicao reads those values anew for each request. The
 * table's EmitenteExigido names the same two credentials the header writes, and the two places
 * belong together.
 */
#include "TcheInfo.Provider.hpp"

#include <string>

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaTcheInfo() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmGerar, "GERARNFSE", "GerarNfseResposta"},
      {tmConsultarNFSePorRps, "CONSULTARNFSERPS", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "CANCELARNFSE", "CancelarNfseResposta"},
  };
  TFamiliaABRASF f;
  // The tmGerar row gives the element "nfse:NfseWebService.GERARNFSE", the action part "GERARNFSE"
  // and an answer in "Outputxml", then "GerarNfseResposta".
  for (const Linha& l : Linhas)
    f.Operacoes.push_back(
        {l.Metodo, {std::string("nfse:NfseWebService.") + l.Operacao}, l.Operacao, {"Outputxml", l.Resposta}});
  f.Corpo = {ftEscapado, "nfse:Nfsecabecmsg", "nfse:Nfsedadosmsg", crNenhuma};
  // The schema namespace is joined to "action/" with no separator added, so this relies on the
  // constant ending in a slash.
  f.AcaoBase = TTextoFamilia::Fixo(std::string(NameSpaceABRASFv2) + "action/ANFSEWEBSERVICE.");
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(NameSpaceABRASFv2)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverCaracteresDesnecessarios}};
  // Both go into the header of each request, so an issuer lacking either cannot be served.
  f.EmitenteExigido = {&TEmitenteConfNFSe::WSUser, &TEmitenteConfNFSe::WSSenha};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.Identificador = "";
  c.UseCertificateHTTP = false;
  c.ModoEnvio = meUnitario;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  // The counterpart of Linhas: these seven services have no row there.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteAssincrono,
                         &TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono,
                         &TVexaNFSeXServicosDispobilizados::ConsultarLote,
                         &TVexaNFSeXServicosDispobilizados::ConsultarFaixaNfse,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado,
                         &TVexaNFSeXServicosDispobilizados::SubstituirNfse};
  c.Assinar = {&TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  c.IncluirURI = false;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTcheInfo204> RegTcheInfo(proTcheInfo);

}  // namespace

// The header passed in is ignored, as a fixed text could not carry the login, the password and the
// municipality.
std::string TVexaNFSeXWebserviceTcheInfo204::CabecalhoDaRequisicao(const std::string&) {
  const TVexaNFSeXWebserviceDados d = Dados();
  // The service's test environment is one for every municipality.
  const std::string municipio = Contexto().Producao ? std::to_string(Contexto().CodigoMunicipio) : "9999999";
  // The version repeats c.VersaoDados and has to change with it. Login and password pass through
  // abrasf::Valor, so that an "&" in a password is written as "&amp;" and the header stays
  // well-formed.
  return std::string("<cabecalho versao=\"1.00\" xmlns=\"") + NameSpaceABRASFv2 +
         "\"><versaoDados>2.04</versaoDados><CodigoIBGE>" + municipio + "</CodigoIBGE><CpfCnpj>" +
         abrasf::Valor(d.WSUser) + "</CpfCnpj><Token>" + abrasf::Valor(d.WSSenha) + "</Token></cabecalho>";
}

const TFamiliaABRASF& TVexaNFSeProviderTcheInfo204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaTcheInfo();
  return f;
}

void TVexaNFSeProviderTcheInfo204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Set after the base configuration, which would otherwise have the last word.
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

}  // namespace vexa

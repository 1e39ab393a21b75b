/*
 * Describes the Coplan service as data and registers its provider. MontarFamiliaCoplan turns a
 * table of operations into a TFamiliaABRASF holding the envelope names, namespaces, answer
 * clean-up steps and configuration. Familia hands that description to the inherited provider code,
 * so a change in the service's spelling is normally a change in the table and not in a method.
 */
#include "Coplan.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// Operation element and action end in the operation's name in upper case; the request
// and response elements are mixed case as the service spells them.
TFamiliaABRASF MontarFamiliaCoplan() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Requisicao;
    const char* Resposta;
    const char* RespostaABRASF;
  };
  // Request and operation names can't be derived from each other: the range query is
  // CONSULTARNFSEFAIXA but its request element is Consultarnfseporfaixarequest. An operation needs
  // a row here to get an entry in Operacoes.
  static const Linha Linhas[] = {
      {tmRecepcionar, "RECEPCIONARLOTERPS", "Recepcionarloterpsrequest", "Recepcionarloterpsresponse",
       "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RECEPCIONARLOTERPSSINCRONO", "Recepcionarloterpssincronorequest",
       "Recepcionarloterpssincronoresponse", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GERARNFSE", "Gerarnfserequest", "Gerarnfseresponse", "GerarNfseResposta"},
      {tmConsultarLote, "CONSULTARLOTERPS", "Consultarloterpsrequest", "Consultarloterpsresponse",
       "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "CONSULTARNFSEFAIXA", "Consultarnfseporfaixarequest", "Consultarnfseporfaixaresponse",
       "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "CONSULTARNFSEPORRPS", "Consultarnfseporrpsrequest", "Consultarnfseporrpsresponse",
       "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "CONSULTARNFSESERVICOPRESTADO", "Consultarnfseservicoprestadorequest",
       "Consultarnfseservicoprestadoresponse", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "CONSULTARNFSESERVICOTOMADO", "Consultarnfseservicotomadorequest",
       "Consultarnfseservicotomadoresponse", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CANCELARNFSE", "Cancelarnfserequest", "Cancelarnfseresponse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SUBSTITUIRNFSE", "Substituirnfserequest", "Substituirnfseresponse",
       "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  // For tmGerar the row gives the elements "trib:nfse_web_service.GERARNFSE" and
  // "trib:Gerarnfserequest", the action "Tributarioaction/ANFSE_WEB_SERVICE.GERARNFSE" and the
  // answer names Gerarnfseresponse, outputXML, GerarNfseResposta. The prefix "trib" is part of the
  // text, so it must match the one declared in Namespaces.
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo,
                           {std::string("trib:nfse_web_service.") + l.Operacao, std::string("trib:") + l.Requisicao},
                           std::string("Tributarioaction/ANFSE_WEB_SERVICE.") + l.Operacao,
                           {l.Resposta, "outputXML", l.RespostaABRASF}});
  f.Corpo = {ftCDATA, "trib1:nfseCabecMsg", "trib1:nfseDadosMsg", crNenhuma};
  // Only "trib1", the prefix of the header and data elements, changes with the environment;
  // "trib", used by the operation elements, is the same in both.
  f.Namespaces = {{"trib", TTextoFamilia::Fixo("Tributario")},
                  {"trib1", TTextoFamilia::PorAmbiente("Tributario_PRODUCAO_FULL", "TributarioGx16New")}};
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverDeclaracaoXML},
               {lpRemoverCDATA},
               {lpRemoverCaracteresDesnecessarios}};

  // A reference, so the assignments below land in the description that is returned.
  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  // Pointers to members of TConfigAssinar, naming the messages to be signed; a new signed message
  // is added by listing its member.
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

// No version list is passed here, so this one registration serves every layout version.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderCoplan201> RegCoplan(proCoplan);

}  // namespace

// The description is built on the first call and then shared by every provider instance, so it
// must not depend on one instance's settings. The reference stays valid until the program ends.
const TFamiliaABRASF& TVexaNFSeProviderCoplan201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaCoplan();
  return f;
}

}  // namespace vexa

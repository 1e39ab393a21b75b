/*
 * Describes the SysISS service as a table of operations, from which a loop makes the family's
 * settings. Each row carries the names that differ between request, action and answer; what they
 * share, such as the "ws:" prefixes and the start of the action, is added once outside the rows.
 * The result is built at the first call of Familia() and shared from then on by every caller, so
 * it must not depend on one municipality.
 */
#include "SysISS.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSysISS() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;  // in capitals, in the wrapper's name and the action
    const char* Entrada;
    const char* Saida;
    const char* Resposta;
  };
  // The input and output names are written out because their capitals follow neither the operation
  // nor the ABRASF answer: ENVIARLOTERPS, Enviarloterpsin, EnviarLoteRpsResposta. XML names are
  // case-sensitive, so a changed letter makes a different element.
  static const Linha Linhas[] = {
      {tmRecepcionar, "ENVIARLOTERPS", "Enviarloterpsin", "Enviarloterpsout", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "ENVIARLOTERPSSINCRONO", "Enviarloterpssincronoin", "Enviarloterpssincronoout",
       "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GERARNFSE", "Gerarnfsein", "Gerarnfseout", "GerarNfseResposta"},
      {tmConsultarLote, "CONSULTARLOTERPS", "Consultarloterpsin", "Consultarloterpsout", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "CONSULTARNFSEFAIXA", "Consultarnfsefaixain", "Consultarnfsefaixaout",
       "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "CONSULTARNFSERPS", "Consultarnfserpsin", "Consultarnfserpsout",
       "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "CONSULTARNFSESERVICOPRESTADO", "Consultarnfseservicoprestadoin",
       "Consultarnfseservicoprestadoout", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "CONSULTARNFSESERVICOTOMADO", "Consultarnfseservicotomadoin",
       "Consultarnfseservicotomadoout", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CANCELARNFSE", "Cancelarnfsein", "Cancelarnfseout", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SUBSTITUIRNFSE", "Substituirnfsein", "Substituirnfseout", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  // The tmGerar row becomes the nested elements "ws:ws.GERARNFSE" and "ws:Gerarnfsein", the action
  // part "GERARNFSE", and an answer looked for in "Gerarnfseout" and then "GerarNfseResposta".
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo,
                           {std::string("ws:ws.") + l.Operacao, std::string("ws:") + l.Entrada},
                           l.Operacao,
                           {l.Saida, l.Resposta}});
  // Both names are empty because there is no header and the message stands directly in the input
  // element.
  f.Corpo = {ftEscapado, "", "", crNenhuma};
  // Put before each row's action part: GERARNFSE is sent as "wsaction/AWS.GERARNFSE".
  f.AcaoBase = TTextoFamilia::Fixo("wsaction/AWS.");
  f.Namespaces = {{"ws", TTextoFamilia::Fixo("ws")}};
  // The parser decodes what the service escaped; a document it carries that holds a
  // bare '&' once decoded gets it back as "&amp;" (the text steps mend references).
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  // Assigned as a whole list, so a message to be signed has to be named here.
  c.Assinar = {&TConfigAssinar::LoteRps};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSysISS202> RegSysISS(proSysISS);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSysISS202::Familia() const {
  // Later calls return this same object; the loop above does not run again.
  static const TFamiliaABRASF f = MontarFamiliaSysISS();
  return f;
}

}  // namespace vexa

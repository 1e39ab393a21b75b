/*
 * Keeps both environments' names in one table and picks between them for each request. The family
 * description is built once from the production names, so it cannot tell the environment;
 * GetSoapAction and MontarCorpo go back to the table by the operation's method and read Producao
 * from the context. A new operation therefore needs just one row, with both actions filled in.
 */
#include "Sistemas4R.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

namespace {

struct TLinha4R {
  TMetodo Metodo;
  const char* Elemento;   // in production; "h" in front in homologation
  const char* NameSpace;  // default namespace of the element
  const char* AcaoProducao;
  const char* AcaoHomologacao;
  const char* Resposta;
};
// The homologation action differs by an "H" after the "A" that starts the procedure name:
// "ACANCELARNFSE" becomes "AHCANCELARNFSE". The actions are stored whole because their separators
// differ too.
constexpr TLinha4R Linhas4R[] = {
    {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono.Execute", "Abrasf2",
     "Abrasf2action/ARECEPCIONARLOTERPSSINCRONO.Execute", "Abrasf2action/AHRECEPCIONARLOTERPSSINCRONO.Execute",
     "EnviarLoteRpsSincronoResposta"},
    // The lot query's service is another: its namespace, and no "/" in its actions.
    {tmConsultarLote, "ConsultarLoteRps.Execute", "AbrasfNFSe", "AbrasfNFSeactionACONSULTARLOTERPS.Execute",
     "AbrasfNFSeactionAHCONSULTARLOTERPS.Execute", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRps.Execute", "Abrasf2", "Abrasf2action/ACONSULTARNFSEPORRPS.Execute",
     "Abrasf2action/AHCONSULTARNFSEPORRPS.Execute", "ConsultarNfseRpsResposta"},
    {tmCancelarNFSe, "CancelarNfse.Execute", "Abrasf2", "Abrasf2action/ACANCELARNFSE.Execute",
     "Abrasf2action/AHCANCELARNFSE.Execute", "CancelarNfseResposta"},
};

// The reference points into the constant table, so callers may keep it.
const TLinha4R& Linha4R(TMetodo AMetodo) {
  for (const TLinha4R& l : Linhas4R)
    if (l.Metodo == AMetodo) return l;
  return Linhas4R[0];  // the family's table has no other rows
}

TFamiliaABRASF MontarFamilia4R() {
  TFamiliaABRASF f;
  // Only the production names are stored here; the webservice's overrides choose the real ones
  // when a request is built.
  for (const TLinha4R& l : Linhas4R)
    f.Operacoes.push_back({l.Metodo, {l.Elemento}, l.AcaoProducao, {"Resposta", l.Resposta}});
  f.Corpo = {ftEscapado, "", "Entrada", crNenhuma};
  // Bare ampersands are mended by lpParseText (references kept as they are).
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverCaracteresDesnecessarios}, {lpParseText}, {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.QuebradeLinha = "&lt;br&gt;";
  c.ConsultaNFSe = false;
  using S = TVexaNFSeXServicosDispobilizados;
  // These are the services without a row in Linhas4R; adding a row for one of them means taking
  // its entry out of this list.
  c.ServicosRetirados = {&S::EnviarLoteAssincrono,     &S::EnviarUnitario,         &S::ConsultarFaixaNfse,
                         &S::ConsultarServicoPrestado, &S::ConsultarServicoTomado, &S::SubstituirNfse};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProvider4R200> Reg4R(proSistemas4R, {ve200});

}  // namespace

std::string TVexaNFSeXWebservice4R200::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  const TLinha4R& l = Linha4R(AOperacao.Metodo);
  return Contexto().Producao ? l.AcaoProducao : l.AcaoHomologacao;
}

std::string TVexaNFSeXWebservice4R200::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string&,
                                                   const std::string& AMSG) {
  const TLinha4R& l = Linha4R(AOperacao.Metodo);
  // The prefix goes on the element only, never on its namespace. In homologation the lot query
  // opens with "<hConsultarLoteRps.Execute xmlns="AbrasfNFSe">", and the closing tag reuses the
  // same string so that both match.
  const std::string elemento = (Contexto().Producao ? "" : "h") + std::string(l.Elemento);
  // Escaping makes the message plain text inside "Entrada": "<a>" travels as "&lt;a&gt;" and not
  // as a child element.
  return "<" + elemento + " xmlns=\"" + l.NameSpace + "\"><Entrada>" + EscaparTextoXml(AMSG) + "</Entrada></" +
         elemento + ">";
}

const TFamiliaABRASF& TVexaNFSeProvider4R200::Familia() const {
  static const TFamiliaABRASF f = MontarFamilia4R();
  return f;
}

void TVexaNFSeProvider4R200::Configuracao() {
  // The base runs first so that its settings do not replace the two signature elements below.
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().XmlRps().InfElemento = "Rps";
  ConfigMsgDados().XmlRps().DocElemento = "Rps";
}

}  // namespace vexa

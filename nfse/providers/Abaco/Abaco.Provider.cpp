/*
 * Describes the Abaco web services as data and registers one provider per layout version. Each
 * builder lists its procedures in a table, MontarFamilia turns the rows into operations with the
 * common envelope settings, and the builder then adds the answer cleaning, data version and
 * signing rules. Familia returns the finished description to its callers. Version 1.01 inherits
 * the description of 1.00 and differs in its configuration step alone.
 */
#include "Abaco.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// The three entries share proAbaco and are told apart by the version list, so a new layout version
// needs an entry of its own.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAbaco> RegAbaco(proAbaco, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAbaco101> RegAbaco101(proAbaco, {ve101});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAbaco204> RegAbaco204(proAbaco, {ve204});

// The vendor's service namespace of the municipality's catalogue entry: the prefix "e",
// the stem of every SOAP action and, in 1.00, the namespace of the messages.
TTextoFamilia NameSpaceServico() { return TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace); }

// One procedure: its element "e:" + Procedimento + ".Execute", the action text and the
// ABRASF answer element inside "Outputxml".
struct TLinhaAbaco {
  TMetodo Metodo;
  const char* Procedimento;
  // The procedure name in capitals behind one more "A": "A24_CancelarNfse" becomes
  // "AA24_CANCELARNFSE".
  const char* Acao;
  const char* Resposta;
};

// N is deduced from the table, so a row can be added without touching a count; the caller names
// TFamilia because it appears in no argument. The 1.00 row for tmCancelarNFSe gives the element
// "e:CancelarNfse.Execute", the action text "action/ACANCELARNFSE.Execute" and the answer path
// "Outputxml", "CancelarNfseResposta".
template <class TFamilia, size_t N>
TFamilia MontarFamilia(const TLinhaAbaco (&ALinhas)[N]) {
  TFamilia f;
  for (const TLinhaAbaco& l : ALinhas)
    f.Operacoes.push_back({l.Metodo,
                           {std::string("e:") + l.Procedimento + ".Execute"},
                           std::string("action/") + l.Acao + ".Execute",
                           {"Outputxml", l.Resposta}});
  f.Corpo = {ftEscapado, "e:Nfsecabecmsg", "e:Nfsedadosmsg", crNenhuma};
  f.Namespaces = {{"e", NameSpaceServico()}};
  f.AcaoBase = NameSpaceServico();
  return f;
}

TFamiliaABRASFv1 MontarFamiliaAbaco() {
  static const TLinhaAbaco Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRPS", "ARECEPCIONARLOTERPS", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ACONSULTARLOTERPS", "ConsultarLoteRpsResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ACONSULTARSITUACAOLOTERPS",
       "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ACONSULTARNFSEPORRPS", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultarNfse", "ACONSULTARNFSE", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfse", "ACANCELARNFSE", "CancelarNfseResposta"},
  };
  TFamiliaABRASFv1 f = MontarFamilia<TFamiliaABRASFv1>(Linhas);
  // A well-formed answer is read as received (the walk decodes "Outputxml" one level).
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverIdentacao)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "V2010";
  c.VersaoAtrib = "201001";
  c.NameSpace = NameSpaceServico();
  c.Schema = "nfse_v2010.xsd";
  c.Assinar = {&TConfigAssinar::LoteRps};
  c.IncluirURI = false;
  return f;
}

TFamiliaABRASF MontarFamiliaAbaco204() {
  static const TLinhaAbaco Linhas[] = {
      {tmRecepcionar, "A24_RecepcionarLoteRPS", "AA24_RECEPCIONARLOTERPS", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "A24_ConsultarLoteRps", "AA24_CONSULTARLOTERPS", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "A24_ConsultarNfsePorFaixa", "AA24_CONSULTARNFSEPORFAIXA",
       "ConsultarNfsePorFaixaResposta"},
      {tmConsultarNFSePorRps, "A24_ConsultarNfsePorRps", "AA24_CONSULTARNFSEPORRPS", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "A24_ConsultarNfseServicoPrestado", "AA24_CONSULTARNFSESERVICOPRESTADO",
       "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "A24_ConsultarNfseServicoTomado", "AA24_CONSULTARNFSESERVICOTOMADO",
       "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "A24_CancelarNfse", "AA24_CANCELARNFSE", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "A24_SubstituirNfse", "AA24_SUBSTITUIRNFSE", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f = MontarFamilia<TFamiliaABRASF>(Linhas);
  // One step more than in 1.00: lpRemoverCaracteresDesnecessarios stands between the SOAP body and
  // the text parse.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverIdentacao)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.VersaoAtrib = "201001";
  c.ModoEnvio = meLoteAssincrono;
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  // The table above has no row for tmRecepcionarSincrono or tmGerar, so the two services withdrawn
  // here would have no operation to call.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono,
                         &TVexaNFSeXServicosDispobilizados::EnviarUnitario};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::CancelarNFSe};
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Versions 1.00 and 1.01

const TFamiliaABRASFv1& TVexaNFSeProviderAbaco::Familia() const {
  // Built on the first call, once even with several threads, and shared by all instances
  // afterwards, 1.01 included. Values that depend on the municipality must therefore stay
  // catalogue references instead of being fixed here.
  static const TFamiliaABRASFv1 f = MontarFamiliaAbaco();
  return f;
}

void TVexaNFSeProviderAbaco::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  // Set after the base configuration so that this is the value DefinirIDLote reads.
  ConfigGeral().Identificador = "id";
}

// For lot 15 and the identifier "id" the result is id="L15" with a space in front, which lets it
// follow an element name directly. An empty identifier gives an empty text, so no attribute
// without a name is produced.
std::string TVexaNFSeProviderAbaco::DefinirIDLote(std::string_view ID) {
  const std::string& ident = ConfigGeral().Identificador;
  if (ident.empty()) return {};
  return " " + ident + "=\"L" + std::string(ID) + "\"";
}

void TVexaNFSeProviderAbaco101::Configuracao() {
  TVexaNFSeProviderAbaco::Configuracao();
  // The header, built before, keeps the service namespace.
  SetXmlNameSpace("");
}

// ---------------------------------------------------------------------------------------
// Version 2.04

const TFamiliaABRASF& TVexaNFSeProviderAbaco204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaAbaco204();
  return f;
}

}  // namespace vexa

#include "Etherium.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// One operation of a table: the wrapper (also the action's name), its result element and
// the answer element inside it.
struct LinhaEtherium {
  TMetodo Metodo;
  const char* Operacao;
  const char* Resposta;
};

TOperacaoFamilia Operacao(const LinhaEtherium& l, const std::string& APrefixo, const std::string& AAcao) {
  return {l.Metodo, {APrefixo + l.Operacao}, AAcao + l.Operacao, {std::string(l.Operacao) + "Result", l.Resposta}};
}

TFamiliaABRASF MontarFamiliaEtherium203() {
  // The synchronous send's result holds the lot's answer "EnviarLoteRpsResposta"; the
  // range query's answer is looked for under the operation's name.
  static const LinhaEtherium Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfsePorFaixa"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const LinhaEtherium& l : Linhas) f.Operacoes.push_back(Operacao(l, "", ""));
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

TFamiliaABRASF MontarFamiliaEtherium204() {
  static const LinhaEtherium Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  TFamiliaABRASF f;
  for (const LinhaEtherium& l : Linhas) f.Operacoes.push_back(Operacao(l, "ws:", "#"));
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  // Namespace and action from the catalogue, both required: no request goes out with an
  // empty "ws" or an action that is only "#" + the operation.
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.Namespaces = {{"ws", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}, {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderEtherium203> RegEtherium203(proEtherium, {ve203});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderEtherium204> RegEtherium204(proEtherium, {ve204});

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderEtherium203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaEtherium203();
  return f;
}

void TVexaNFSeProviderEtherium203::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  FpFormatoDataRecebimento = tcDatUSA;
  FpFormatoDataEmissao = tcDatUSA;
  FpFormatoDataHora = tcDatUSA;
  ConfigMsgDados().DadosCabecalho = GetCabecalho(CNameSpaceTempuri);
}

const TFamiliaABRASF& TVexaNFSeProviderEtherium204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaEtherium204();
  return f;
}

void TVexaNFSeProviderEtherium204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

}  // namespace vexa

#include "ISSVitoria.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

constexpr const char* CodigoAlerta = "A31";

TFamiliaABRASF MontarFamiliaISSVitoria() {
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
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
  TFamiliaABRASF f;
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo, {l.Operacao}, l.Operacao, {std::string(l.Operacao) + "Result", l.Resposta}});
  f.Corpo = {ftEscapado, "", "mensagemXML", crNenhuma};
  f.AcaoBase = TTextoFamilia::Fixo(std::string(NameSpaceABRASFv2) + "/");
  f.Namespaces = {{"", TTextoFamilia::Fixo(NameSpaceABRASFv2)}};
  f.NamespacesNoElemento = true;
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverCaracteresDesnecessarios},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.VersaoAtrib = "2.00";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSVitoria200> RegISSVitoria(proISSVitoria);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSVitoria200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaISSVitoria();
  return f;
}

bool TVexaNFSeProviderISSVitoria200::VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                                                    const std::string& ACorrecao) {
  if (ACodigo == CodigoAlerta) return true;
  return TVexaNFSeProviderFamilia::VerificarAlerta(ACodigo, AMensagem, ACorrecao);
}

bool TVexaNFSeProviderISSVitoria200::VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                                                  const std::string& ACorrecao) {
  if (ACodigo == CodigoAlerta) return false;
  return TVexaNFSeProviderFamilia::VerificarErro(ACodigo, AMensagem, ACorrecao);
}

}  // namespace vexa

/*
 * Describes the SystemPro service as a table of five operations, each with its own way of
 * embedding the message. The family has one default body, and an operation gets a body of its own
 * only where its row departs from that default. The services without a row are withdrawn in the
 * configuration, so the two lists have to be kept in step.
 */
#include "SystemPro.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSystemPro() {
  struct Linha {
    TMetodo Metodo;
    const char* Elemento;
    const char* Resposta;
    TFormaTexto Forma;
  };
  static const Linha Linhas[] = {
      {tmRecepcionarSincrono, "ns2:EnviarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta", ftCDATA},
      {tmGerar, "ns2:GerarNfse", "GerarNfseResposta", ftCDATA},
      {tmConsultarNFSePorFaixa, "ns2:ConsultarNfseFaixa", "ConsultarNfseFaixaResposta", ftEscapado},
      {tmCancelarNFSe, "ns2:CancelarNfse", "CancelarNfseResposta", ftEscapado},
      {tmSubstituirNFSe, "ns2:SubstituirNfse", "SubstituirNfseResposta", ftCDATA},
  };
  TFamiliaABRASF f;
  // Has to be set before the loop, which compares each row with it.
  f.Corpo = {ftCDATA, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  for (const Linha& l : Linhas) {
    TOperacaoFamilia o{l.Metodo, {l.Elemento}, "", {"return", l.Resposta}};
    // tmGerar is ftCDATA like the family and keeps the default; tmCancelarNFSe is ftEscapado and
    // gets its own body. The element names are repeated because this body stands in place of the
    // family's.
    if (l.Forma != f.Corpo.Forma) o.Corpo = TCorpoFamilia{l.Forma, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
    f.Operacoes.push_back(std::move(o));
  }
  f.Namespaces = {{"ns2", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpRemoverCaracteresDesnecessarios}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  using S = TVexaNFSeXServicosDispobilizados;
  // Asynchronous sending and these four queries have no row in Linhas; adding a row for one means
  // taking it out here.
  c.ServicosRetirados = {&S::EnviarLoteAssincrono, &S::ConsultarLote, &S::ConsultarRps, &S::ConsultarServicoPrestado,
                         &S::ConsultarServicoTomado};
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSystemPro201> RegSystemPro(proSystemPro);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSystemPro201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSystemPro();
  return f;
}

}  // namespace vexa

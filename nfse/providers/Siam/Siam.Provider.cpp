/*
 * Builds the description of Siam's SOAP operations and registers the provider with the manager.
 * The table holds what differs between operations, while body, namespaces and retired services are
 * set once for the family. Familia() builds the result on its first call and hands out the same
 * object afterwards.
 */
#include "Siam.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSiam() {
  struct Linha {
    TMetodo Metodo;
    const char* Elemento;
    const char* Resposta;
  };
  static const Linha Linhas[] = {
      {tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio", "EnviarLoteRpsSincronoResposta"},
      {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
      {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta"},
  };
  TFamiliaABRASF f;
  // The lot query, for instance, gets the element "tem:ConsultarLoteRpsEnvio" and the action part
  // "INfse/ConsultarLoteRpsEnvio", which AcaoBase precedes.
  for (const Linha& l : Linhas)
    f.Operacoes.push_back({l.Metodo,
                           {std::string("tem:") + l.Elemento},
                           std::string("INfse/") + l.Elemento,
                           {"return", "outputXML", l.Resposta}});
  // One body serves the whole table, since "tem:param" holds the message whatever the operation.
  f.Corpo = {ftEscapado, "", "tem:param", crNenhuma};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);
  f.Namespaces = {{"tem", TTextoFamilia::Fixo(CNameSpaceTempuri)}};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  using S = TVexaNFSeXServicosDispobilizados;
  c.ServicosRetirados = {&S::EnviarLoteAssincrono, &S::EnviarUnitario,          &S::ConsultarRps,
                         &S::ConsultarFaixaNfse,   &S::ConsultarServicoPrestado, &S::ConsultarServicoTomado,
                         &S::SubstituirNfse};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSiam200> RegSiam(proSiam);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSiam200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSiam();
  return f;
}

}  // namespace vexa

/*
 * Fills one table of settings that describes how SpeedGov requests are wrapped, named and cleaned
 * up, and ties the provider class to proSpeedGov. No request is built here: the family's base
 * classes get the table through Familia(). MontarFamiliaSpeedGov runs once, at the first call of
 * Familia(), so whatever depends on the municipality or the environment has to stay a catalogue
 * reference in the table, not a value read while it is built.
 */
#include "SpeedGov.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// "nfse:<Operation>", no action, the answer in "return".
TOperacaoFamilia Operacao(TMetodo AMetodo, const char* AOperacao, const char* AResposta) {
  // The answer's name is passed apart because it does not always follow the operation:
  // tmConsultarNFSePorRps sends "nfse:ConsultarNfsePorRps" but is answered in
  // "ConsultarNfseRpsResposta".
  return {AMetodo, {std::string("nfse:") + AOperacao}, "", {"return", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaSpeedGov() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      Operacao(tmRecepcionar, "RecepcionarLoteRps", "RecepcionarLoteRpsResposta"),
      Operacao(tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"),
      Operacao(tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta"),
      Operacao(tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"),
      Operacao(tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta"),
      Operacao(tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"),
  };
  f.Corpo = {ftEscapado, "header", "parameters", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(NameSpaceABRASFv1)}};
  // A well-formed answer is read as received; the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios)};

  // A reference into f, so what is set through c is part of the table returned.
  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  TEsquemaMensagens e;
  e.Base = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  e.Prefixo = "p";
  e.PrefixoTS = "p1";
  // Each path is appended to e.Base. The first entry names no schema member, as it gives the
  // namespace of the RPS types and not of a message that is sent by itself.
  e.Mensagens = {
      {&TConfigMsgDados::XmlRps, "/tipos_v1.xsd"},
      {&TConfigMsgDados::LoteRps, "/enviar_lote_rps_envio_v1.xsd", &TConfigSchemas::Recepcionar},
      {&TConfigMsgDados::ConsultarSituacao, "/consultar_situacao_lote_rps_envio_v1.xsd",
       &TConfigSchemas::ConsultarSituacao},
      {&TConfigMsgDados::ConsultarLote, "/consultar_lote_rps_envio_v1.xsd", &TConfigSchemas::ConsultarLote},
      {&TConfigMsgDados::ConsultarNFSeRps, "/consultar_nfse_rps_envio_v1.xsd", &TConfigSchemas::ConsultarNFSeRps},
      {&TConfigMsgDados::ConsultarNFSe, "/consultar_nfse_envio_v1.xsd", &TConfigSchemas::ConsultarNFSe},
      {&TConfigMsgDados::CancelarNFSe, "/cancelar_nfse_envio_v1.xsd", &TConfigSchemas::CancelarNFSe},
  };
  e.PrefixoCabecalho = "p";
  e.VersaoCabecalho = "1";
  e.CaminhoCabecalho = "/cabecalho_v1.xsd";
  // e is moved from here, so each of its fields has to be filled before this line.
  c.Mensagens = std::move(e);

  // Must equal e.PrefixoTS: the writer's RPS elements belong to the namespace bound to that
  // prefix.
  f.Escritor.PrefixoPadrao = "p1";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSpeedGov> RegSpeedGov(proSpeedGov);

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderSpeedGov::Familia() const {
  // Built at the first call and kept until the program ends, so callers may hold the reference.
  static const TFamiliaABRASFv1 f = MontarFamiliaSpeedGov();
  return f;
}

}  // namespace vexa

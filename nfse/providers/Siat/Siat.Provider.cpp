/*
 * Adapts the ISSDSF family to services that take the request as escaped text. The provider
 * inherits the message building and answer steps and replaces the factories, so that the Siat
 * writer, reader and client are the ones created. The client maps four operations to their remote
 * names, refuses the other four, and prepares the answer text in LimparTexto before it is read.
 */
#include "Siat.Provider.hpp"

#include "Siat.GravarXml.hpp"
#include "Siat.LerXml.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSiat> RegSiat(proSiat);

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceSiat::ConteudoMensagem(const std::string& AMSG) const { return EscaparTextoXml(AMSG); }

std::string TVexaNFSeXWebserviceSiat::Recepcionar(const std::string&, const std::string& AMSG) {
  // Two element names go with each call: the operation's "Return" element and the answer element
  // expected in it.
  return Enviar("enviar", AMSG, {"enviarReturn", "RetornoEnvioLoteRPS"});
}
std::string TVexaNFSeXWebserviceSiat::ConsultarLote(const std::string&, const std::string& AMSG) {
  return Enviar("consultarLote", AMSG, {"consultarLoteReturn", "RetornoConsultaLote"});
}
std::string TVexaNFSeXWebserviceSiat::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("consultarNota", AMSG, {"consultarNotaReturn", "RetornoConsultaNotas"});
}
std::string TVexaNFSeXWebserviceSiat::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("cancelar", AMSG, {"cancelarReturn", "RetornoCancelamentoNFSe"});
}

std::string TVexaNFSeXWebserviceSiat::RecepcionarSincrono(const std::string&, const std::string&) {
  // This call ends in an exception, which is why this method and the three below have no return
  // statement.
  NaoImplementado("Recepcionar Síncrono");
}
std::string TVexaNFSeXWebserviceSiat::TesteEnvio(const std::string&, const std::string&) {
  NaoImplementado("Teste Envio");
}
std::string TVexaNFSeXWebserviceSiat::ConsultarNFSePorRps(const std::string&, const std::string&) {
  NaoImplementado("Consultar NFSe Por RPS");
}
std::string TVexaNFSeXWebserviceSiat::ConsultarSeqRps(const std::string&, const std::string&) {
  NaoImplementado("Consultar Sequencial RPS");
}

std::string TVexaNFSeXWebserviceSiat::LimparTexto(const std::string& ATexto) {
  std::string t = TextoParaLeitura(ATexto);
  // Entities are decoded only when the text cannot be parsed as it stands. Decoding a well-formed
  // answer would turn an escaped "&lt;" inside a value into markup and break the document.
  if (!XmlBemFormado(t)) t = ParseText(t);
  return RemoverCaracteresDesnecessarios(RemoverIdentacao(RemoverDeclaracaoXML(t)));
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderSiat::Configuracao() {
  // The base must run first, or its own send mode could replace the one set below.
  TVexaNFSeProviderISSDSF::Configuracao();
  // Everything else as ISSDSF: the services its client does not offer stop there.
  GetConfigGeral().ModoEnvio = meLoteAssincrono;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSiat::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Siat>(shared_from_this());
  // The writer refers to the caller's invoice without owning it, so the invoice must live as long
  // as the writer; the reader below follows the same rule.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSiat::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Siat>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSiat::NovoCliente(TMetodo AMetodo, const std::string& AURL,
                                                                        const std::string& ANameSpace) {
  // The address and namespace arrive already chosen; only the client class differs.
  return std::make_unique<TVexaNFSeXWebserviceSiat>(Owner(), AMetodo, AURL, ANameSpace);
}

}  // namespace vexa

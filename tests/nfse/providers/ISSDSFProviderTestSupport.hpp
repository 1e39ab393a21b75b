// The scene of the DSF providers' tests (ISSDSF, Siat, ISSCampinas) over the recording
// transport: the family in a municipality of the embedded catalogue with the catalogue's
// namespace, the company's certificate, a valid invoice, the service's answers and the
// calls of the requests.
#pragma once

#include <memory>
#include <string>

#include "FamiliasTesteSupport.hpp"
#include "ISSDSF.Provider.hpp"
#include "ISSDSFTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste::dsf {

using testsupport::SharedDir;
using testsupport::ReadFile;
using testsupport::SourceDir;

inline constexpr int kTeresina = 2211001;  // TOM 1219
inline constexpr const char* kNameSpaceServico = "http://proces.wsnfe2.dsfnet.com.br";
inline constexpr const char* kDeclaracoes =
    " xmlns:ns1=\"http://localhost:8080/WsNFe2/lote\" xmlns:tipos=\"http://localhost:8080/WsNFe2/tp\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://localhost:8080/WsNFe2/lote"
    " http://localhost:8080/WsNFe2/xsd/";

inline std::string Golden(const char* Nome) {
  return Trim(ReadFile(SourceDir() / "tests/nfse/providers/golden" / Nome));
}

// The company's certificate of the tests that sign the fixed-width text but mark the
// messages instead of signing them (made once).
inline const testsupport::TestCert& Certificado() {
  static testsupport::TempDir dir;
  static const testsupport::TestCert cert = testsupport::MakeTestCert(dir.path(), "empresa");
  return cert;
}

struct Opcoes {
  std::string Provedor = "ISSDSF";
  bool Producao = true;
  bool ComNameSpace = true;
  // Signs every message with the company's certificate (else the messages are marked).
  bool AssinaturaReal = false;
  // The municipality of the scene (its TOM code goes into the requests).
  int Municipio = kTeresina;
};

// The family's scene in the municipality of the options (Teresina by default), its
// namespace in both environments.
inline std::unique_ptr<Cenario> Novo(const Opcoes& op = {}) {
  OpcoesCenario o;
  o.Provedor = op.Provedor;
  o.Producao = op.Producao;
  if (op.ComNameSpace)
    o.Catalogo = {std::string("ProNameSpace=") + kNameSpaceServico, "HomNameSpace=http://hom.dsfnet.com.br"};
  auto s = std::make_unique<Cenario>(o);
  TConfiguracoesNFSe& cfg = s->c.Configuracoes();
  cfg.Geral().Emitente().InscMun = "0370835";
  for (std::string& l : cfg.WebServices().Params)
    if (l == "[" + std::to_string(kMunicipioTeste) + "]") l = "[" + std::to_string(op.Municipio) + "]";
  cfg.Geral().SetSSLLib(libOpenSSL);
  cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
  cfg.Certificados().SetArquivoPFX(Certificado().PfxFile.string());
  cfg.Certificados().SetSenha("1234");
  // The library choice replaced the scene's recording transport: put it back.
  s->http = &TDFeHttpTeste::Instalar(s->c.SSL());
  if (op.AssinaturaReal) s->c.SetOnAntesDeAssinar(nullptr);
  cfg.Geral().SetCodigoMunicipio(op.Municipio);
  s->c.Provider()->ConfigSchemas().Validar = false;
  return s;
}

// A valid DSF invoice in the component's list.
inline TNFSe& Nota(Cenario& s, const std::string& Numero = "46") {
  TNFSe& n = s.c.NotasFiscais().New()->NFSe();
  PreencherRpsDSF(n);
  n.IdentificacaoRps.Numero = Numero;
  n.DataEmissao = EncodeDateTime(2024, 3, 5, 14, 7, 9);
  return n;
}

// The service's answer: the answer document escaped in "<Operacao>Return".
inline std::string Resposta(const std::string& Operacao, const std::string& Documento) {
  return "<ns1:" + Operacao + "Response xmlns:ns1=\"" + kNameSpaceServico + "\"><" + Operacao + "Return>" +
         EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Documento) + "</" + Operacao +
         "Return></ns1:" + Operacao + "Response>";
}

// An answer element of the DSF layout.
inline std::string Ret(const std::string& Nome, const std::string& Conteudo) {
  return "<ns1:" + Nome + " xmlns:ns1=\"http://localhost:8080/WsNFe2/lote\" xmlns:tipos=\"" + kDSFNameSpaceTipos +
         "\">" + Conteudo + "</ns1:" + Nome + ">";
}

// The request a body carries in "mensagemXml", decoded by the parser.
inline std::string Mensagem(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* corpo = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = nullptr;
  if (corpo)
    for (const TVexaXmlNode* f : corpo->Childrens()) op = op ? op : f;
  const TVexaXmlNode* msg = op ? op->Childrens().FindAnyNs("mensagemXml") : nullptr;
  return msg ? msg->Content() : "<ausente>";
}

inline std::string Cancelar(Cenario& s, const std::string& Motivo = "Emitida em duplicidade") {
  TInfCancelamento inf;
  inf.NumeroNFSe = "321";
  inf.CodVerificacao = "ab12cd34";
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
  return s.c.WebService().CancelaNFSe().ArquivoEnvio;
}

inline void ConsultarPorRps(Cenario& s) { s.c.ConsultarNFSePorRps("46", "99", "RPS"); }

inline void ConsultarNotas(Cenario& s) {
  TInfConsultaNFSe& inf = s.c.WebService().ConsultaNFSe().InfConsultaNFSe();
  inf.tpConsulta = tcPorNumero;
  inf.DataInicial = EncodeDate(2024, 3, 1);
  inf.DataFinal = EncodeDate(2024, 3, 31);
  s.c.ConsultarNFSe();
}

inline void ConsultarLote(Cenario& s, const std::string& Lote = "5") {
  TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  r.Protocolo = "777";
  r.NumeroLote = Lote;
  s.c.Provider()->ConsultaLoteRps();
}
}  // namespace vexa::teste::dsf

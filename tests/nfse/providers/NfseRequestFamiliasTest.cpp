// Four families whose operations are "nfse:<Operation>Request" elements, over the
// recording transport: Isaneto (the message root's content, no header, no action),
// ISSCamacari (item code unchanged, signed RPS checked by xmlsec1), ISSLegal (the
// Authorization header) and ISSPortoVelho (its regime table). Golden requests of every
// operation in both environments, the canned answers read, credentials checked before
// anything is sent.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "ISSCamacari.Provider.hpp"
#include "ISSLegal.Provider.hpp"
#include "ISSPortoVelho.Provider.hpp"
#include "Isaneto.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";

OpcoesCenario Opcoes(const char* Provedor, const char* Versao, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

// The standard answer: "<Operation>Response" holding outputXML with the ABRASF answer
// escaped.
std::string RespostaPadrao(TMetodo m, const std::string& abrasf) {
  const std::string& acao = NomesDe(m).Acao;
  return "<nfse:" + acao + "Response xmlns:nfse=\"http://nfse.abrasf.org.br\"><outputXML>" + EscaparTextoXml(abrasf) +
         "</outputXML></nfse:" + acao + "Response>";
}

struct FamiliaGolden {
  const char* Provedor;
  const char* Versao;
  const char* Arquivo;
  // Isaneto's service answers with the ABRASF answer itself in the SOAP body.
  bool RespostaDireta;
  std::vector<std::string> Cabecalhos;
};

const std::vector<FamiliaGolden>& Familias() {
  static const std::vector<FamiliaGolden> t = {
      {"Isaneto", "2.03", "isaneto_requisicoes.txt", true, {}},
      {"ISSCamacari", "2.01", "isscamacari_requisicoes.txt", false, {}},
      {"ISSLegal", "2.03", "isslegal_requisicoes.txt", false, {"Authorization"}},
      {"ISSPortoVelho", "2.00", "issportovelho_requisicoes.txt", false, {}},
  };
  return t;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

TEST(FamiliasNfseRequest, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.03", "2.01", "2.00", ""}) {
    SCOPED_TRACE(versao);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderIsaneto203*>(Cenario(Opcoes("Isaneto", versao)).c.Provider().get()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<TVexaNFSeProviderISSCamacari201*>(Cenario(Opcoes("ISSCamacari", versao)).c.Provider().get()),
        nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSLegal203*>(Cenario(Opcoes("ISSLegal", versao)).c.Provider().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSPortoVelho200*>(
                  Cenario(Opcoes("ISSPortoVelho", versao)).c.Provider().get()),
              nullptr);
  }
}

// Every operation of each family in both environments, as it travels, against the
// family's golden table; each canned answer reaches the base reading.
TEST(FamiliasNfseRequest, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (const FamiliaGolden& f : Familias()) {
    SCOPED_TRACE(f.Provedor);
    std::string tabela;
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
        SCOPED_TRACE(titulo);
        Cenario s(Opcoes(f.Provedor, f.Versao, producao));
        const std::string abrasf = RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste");
        s.Responder(f.RespostaDireta ? abrasf : RespostaPadrao(op.Metodo, abrasf));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        tabela += DescreverRequisicao(titulo, s.Ultima(), f.Cabecalhos);
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        // The service's message first (the base reading may add its own after it).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      }
    }
    ConferirGolden(f.Arquivo, tabela);
  }
}

// ---- Isaneto

// The lot request holds LoteRps directly, declares the schema namespace and "ns2" on
// its element, sends no header and no action; the other requests hold their message's
// content under an element without declarations, the schema namespace on the envelope.
TEST(Isaneto, RequestsHoldTheMessageContentWithoutHeaderOrAction) {
  Cenario s(Opcoes("Isaneto", "2.03"));
  s.NovaNota();
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_FALSE(s.Ultima().HasHeader("SOAPAction") && !s.Ultima().Header("SOAPAction").empty());
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  const std::string inicio = "<nfse:RecepcionarLoteRpsRequest xmlns=\"" + kNsABRASF +
                             "\" xmlns:ns2=\"http://www.w3.org/2000/09/xmldsig#\"><LoteRps ";
  EXPECT_EQ(corpo.substr(0, inicio.size()), inicio) << corpo;
  EXPECT_EQ(corpo.find("EnviarLoteRpsEnvio"), std::string::npos);
  EXPECT_EQ(corpo.find("cabecalho"), std::string::npos);
  EXPECT_EQ(InicioEnvelope(s.Ultima().Body),
            "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:nfse=\"http://nfse.abrasf.org.br\" xmlns:nfse1=\"" + kNsABRASF +
                "\" xmlns:xd=\"http://www.w3.org/2000/09/xmldsig#\">");
  // What the element holds is the signed lot exactly as built.
  const std::string lote = r.ArquivoEnvio.substr(r.ArquivoEnvio.find("<LoteRps "));
  EXPECT_EQ(corpo, inicio.substr(0, inicio.size() - 9) + lote.substr(0, lote.rfind("</EnviarLoteRpsEnvio>")) +
                       "</nfse:RecepcionarLoteRpsRequest>");
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsEnvio|LoteRps"});

  Cenario q(Opcoes("Isaneto", "2.03"));
  q.c.ConsultarLoteRps("PROT1");
  EXPECT_EQ(CorpoSoap(q.Ultima().Body),
            "<nfse:ConsultarLoteRpsRequest><Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
            "<InscricaoMunicipal>12345</InscricaoMunicipal></Prestador><Protocolo>PROT1</Protocolo>"
            "</nfse:ConsultarLoteRpsRequest>");
  EXPECT_EQ(InicioEnvelope(q.Ultima().Body),
            "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:nfse=\"http://nfse.abrasf.org.br\" xmlns=\"" + kNsABRASF + "\">");
}

// Accented letters of an answer stay, whether it comes in UTF-8 or in Windows-1252.
TEST(Isaneto, AnswerKeepsItsAccentedLetters) {
  const std::string utf8 = RespostaComErro("ConsultarLoteRpsResposta", "E10", "Município de São João inválido");
  const std::string semDeclaracao = EnvelopeResposta(utf8);
  const std::string ansi = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + NativeStringToAnsi(semDeclaracao);
  const std::string semDeclaracaoAnsi = ansi.substr(ansi.find("?>") + 2);
  for (const std::string& resposta : {semDeclaracao, ansi, semDeclaracaoAnsi}) {
    SCOPED_TRACE(resposta);
    Cenario s(Opcoes("Isaneto", "2.03"));
    s.ResponderTexto(resposta);
    s.c.ConsultarLoteRps("PROT1");
    const std::vector<Item> erros = Itens(s.c.WebService().ConsultaLoteRps().Erros());
    ASSERT_FALSE(erros.empty());
    EXPECT_EQ(erros.front(), (Item{"E10", "Município de São João inválido"}));
  }
}

// ---- ISSCamacari

TEST(ISSCamacari, ItemCodeIsWrittenAsTheInvoiceHoldsIt) {
  for (const char* item : {"1.01", "0101", "01.01", "14.01.02"}) {
    SCOPED_TRACE(item);
    Cenario s(Opcoes("ISSCamacari", "2.01"));
    s.NovaNota().Servico.ItemListaServico = item;
    EXPECT_EQ(TextoEm(s.c.NotasFiscais().Items(0)->GerarXML(),
                      {"InfDeclaracaoPrestacaoServico", "Servico", "ItemListaServico"}),
              item);
  }
}

// A synchronous lot signed with a real certificate: RPS and lot signatures verify as
// sent, and the saved RPS verifies; the lot is valid against the ABRASF 2.01 schema.
TEST(ISSCamacari, SignedLotAndRpsVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Opcoes("ISSCamacari", "2.01");
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(RespostaPadrao(tmRecepcionarSincrono, RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "T")));
  s.c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_FALSE(CodigosErro(r).empty());
  ASSERT_EQ(CodigosErro(r).front(), "E160");
  const auto lote = s.dir / "lote.xml";
  testsupport::WriteFile(lote, r.ArquivoEnvio);
  EXPECT_EQ(testsupport::ContarAssinaturas(lote), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(lote), std::vector<std::string>{});
  const auto rps = s.dir / "rps.xml";
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});
  // The message in nfseDadosMsg is exactly the signed lot.
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRpsSincronoRequest", "nfseDadosMsg"}), r.ArquivoEnvio);
  const std::filesystem::path esquema = testsupport::SharedFile("schemas/abrasf_v2.01/nfse_v2-01.xsd");
  if (esquema.empty()) return;
  EXPECT_EQ(ErrosSchema(s.dir, esquema, r.ArquivoEnvio), "");
}

// ---- ISSLegal

// Every request carries the key unchanged in "Authorization"; without a key nothing is
// sent; the traffic log of the client never holds the key.
TEST(ISSLegal, AuthorizationHeaderCarriesTheKeyAndIsRequired) {
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = Opcoes("ISSLegal", "2.03");
    o.WSChaveAutoriz = "k3y&<+/ x";
    Cenario s(o);
    op.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.Ultima().Header("Authorization"), "k3y&<+/ x");
  }
  for (const char* chave : {"", "   "}) {
    SCOPED_TRACE(std::string("[") + chave + "]");
    OpcoesCenario o = Opcoes("ISSLegal", "2.03");
    o.WSChaveAutoriz = chave;
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaLoteRps().Erros()),
              (std::vector<Item>{{"X125", "Emitente.WSChaveAutoriz não informada."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  // Nothing else is signed or required.
  Cenario s(Opcoes("ISSLegal", "2.03"));
  s.NovaNota();
  s.c.Emitir("1", meLoteSincrono, false);
  EXPECT_EQ(s.Assinados, std::vector<std::string>{});
}

// ---- ISSPortoVelho

// The family's regime table both ways; the regime is always written (empty for none).
TEST(ISSPortoVelho, SpecialRegimeTableBothWays) {
  Cenario s(Opcoes("ISSPortoVelho", "2.00"));
  TVexaNFSeXProvider& p = Provedor(s);
  struct Caso {
    TnfseRegimeEspecialTributacao valor;
    const char* codigo;
    const char* descricao;
  };
  const std::vector<Caso> tabela = {
      {retNenhum, "", ""},
      {retMovimentoMensal, "1", "1 - Movimento Mensal"},
      {retEstimativa, "2", "2 - Estimativa"},
      {retSociedadeProfissionais, "3", "3 - Sociedade de profissionais"},
      {retCooperativa, "4", "4 - Cooperativa"},
      {retMicroempresarioEmpresaPP, "6", "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)"},
      {retMicroempresarioIndividual, "7", "7 - Microempresário Individual (MEI)"},
      {retISSQNAutonomos, "8", "8 - ISSQN Profissionais Autônomos"},
      {retISSQNSociedade, "9", "9 - ISSQN de Sociedade de Profissionais PJ"},
  };
  for (const Caso& k : tabela) {
    SCOPED_TRACE(k.codigo);
    EXPECT_EQ(p.RegimeEspecialTributacaoToStr(k.valor), k.codigo);
    EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(k.valor), k.descricao);
    bool ok = false;
    EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, k.codigo), k.valor);
    EXPECT_TRUE(ok);
  }
  // Outside the table: nothing written, "5" and unknown codes read as none with failure.
  for (TnfseRegimeEspecialTributacao v : {retMicroempresaMunicipal, retLucroReal, retSimplesNacional}) {
    EXPECT_EQ(p.RegimeEspecialTributacaoToStr(v), "");
    EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(v), "");
  }
  for (const char* codigo : {"5", "10", "x"}) {
    bool ok = true;
    EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, codigo), retNenhum) << codigo;
    EXPECT_FALSE(ok) << codigo;
  }

  const std::vector<std::string> caminho = {"InfDeclaracaoPrestacaoServico", "RegimeEspecialTributacao"};
  for (const auto& [regime, esperado] : std::vector<std::pair<TnfseRegimeEspecialTributacao, std::string>>{
           {retNenhum, ""}, {retMicroempresarioIndividual, "7"}, {retMovimentoMensal, "1"}}) {
    Cenario e(Opcoes("ISSPortoVelho", "2.00"));
    e.NovaNota().RegimeEspecialTributacao = regime;
    const std::string rps = e.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_EQ(TextoEm(rps, caminho), esperado) << rps;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

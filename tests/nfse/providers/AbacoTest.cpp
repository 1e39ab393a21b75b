// The Abaco family over the recording transport, in its three layouts (1.00, 1.01 and
// 2.04): the factory and the settings, every request in both environments
// ("e:<Procedure>.Execute" with header and message escaped whole, the action made of
// the service namespace and the action text), the lot and RPS identifiers, the messages'
// namespaces, the canned answers in "Outputxml", the writers, the schema of versions 1,
// the signatures exactly as sent (xmlsec1), the 2.04 lot against the official schema,
// and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Abaco.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kServico = "http://www.e-nfs.com.br";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

bool Versao204(const std::string& AVersao) { return AVersao == "2.04"; }

OpcoesCenario Abaco(const std::string& Versao = "", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Abaco";
  o.Versao = Versao;
  o.Producao = Producao;
  o.NameSpace = {kServico, kServico};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

struct Linha {
  TMetodo Metodo;
  std::string Procedimento, Acao, Resposta;
};

const std::vector<Linha>& LinhasV1() {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRPS", "ARECEPCIONARLOTERPS", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ACONSULTARLOTERPS", "ConsultarLoteRpsResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ACONSULTARSITUACAOLOTERPS",
       "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ACONSULTARNFSEPORRPS", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultarNfse", "ACONSULTARNFSE", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfse", "ACANCELARNFSE", "CancelarNfseResposta"},
  };
  return t;
}

const std::vector<Linha>& Linhas204() {
  static const std::vector<Linha> t = {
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
  return t;
}

// The operations of the component a version offers, with their row.
std::vector<std::pair<OperacaoComponente, Linha>> Operacoes(const std::string& AVersao) {
  std::vector<std::pair<OperacaoComponente, Linha>> r;
  const auto& ops = Versao204(AVersao) ? OperacoesABRASFv2() : OperacoesABRASFv1();
  for (const Linha& l : Versao204(AVersao) ? Linhas204() : LinhasV1())
    for (const OperacaoComponente& op : ops)
      if (op.Metodo == l.Metodo) r.emplace_back(op, l);
  return r;
}

// The service's answer: the ABRASF answer escaped in "Outputxml" of the procedure's
// response.
std::string RespostaServico(const Linha& l, const std::string& Abrasf) {
  return "<" + l.Procedimento + ".ExecuteResponse xmlns=\"" + kServico + "\"><Outputxml>" + EscaparTextoXml(Abrasf) +
         "</Outputxml></" + l.Procedimento + ".ExecuteResponse>";
}

std::string Erro(const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + kAbrasf +
         "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo><Mensagem>Arquivo em desacordo com o "
         "XML Schema</Mensagem><Correcao>Confira o arquivo</Correcao></MensagemRetorno></ListaMensagemRetorno></" +
         Raiz + ">";
}

// The text of the body element's child AFilho, as the service's parser reads it.
std::string TextoDoFilho(const std::string& Envelope, const std::string& AFilho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* no = body ? body->Childrens().Item(0)->Childrens().FindAnyNs(AFilho) : nullptr;
  return no ? no->Content() : "(sem " + AFilho + ")";
}

std::string CabecalhoEsperado(const std::string& AVersao) {
  if (Versao204(AVersao))
    return "<cabecalho versao=\"201001\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.04</versaoDados></cabecalho>";
  return "<cabecalho versao=\"201001\" xmlns=\"" + kServico + "\"><versaoDados>V2010</versaoDados></cabecalho>";
}

std::string RpsEscrito(Cenario& s) { return s.c.NotasFiscais().Items(0)->GerarXML(); }

const std::vector<std::string> kVersoes = {"", "1.01", "2.04"};

}  // namespace

TEST(Abaco, FactoryServesVersions100101And204Only) {
  for (TVersaoNFSe v : {ve100, ve101, ve204}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proAbaco, v)) << v;
  Cenario v100(Abaco());
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderAbaco*>(v100.c.Provider().get()), nullptr);
  EXPECT_EQ(dynamic_cast<TVexaNFSeProviderAbaco101*>(v100.c.Provider().get()), nullptr);
  Cenario v101(Abaco("1.01"));
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderAbaco101*>(v101.c.Provider().get()), nullptr);
  Cenario v204(Abaco("2.04"));
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderAbaco204*>(v204.c.Provider().get()), nullptr);
}

TEST(Abaco, SettingsOfEachVersion) {
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    Cenario s(Abaco(versao));
    TVexaNFSeXProvider& p = Provedor(s);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, CabecalhoEsperado(versao));
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "201001");
    if (Versao204(versao)) {
      EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.04");
      EXPECT_TRUE(a.Rps);
      EXPECT_TRUE(a.CancelarNFSe);
      EXPECT_FALSE(a.LoteRps);
      EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
      EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
      EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
      EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf);
    } else {
      EXPECT_EQ(p.ConfigWebServices().VersaoDados, "V2010");
      EXPECT_TRUE(a.LoteRps);
      EXPECT_FALSE(a.Rps);
      EXPECT_FALSE(a.IncluirURI);
      EXPECT_EQ(p.ConfigGeral().Identificador, "id");
      EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse_v2010.xsd");
      EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, "nfse_v2010.xsd");
      // 1.01 writes the messages without namespace; its header keeps the service's.
      EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, versao == "1.01" ? "" : kServico);
    }
  }
  for (const char* versao : {"2.00", "2.03"}) {
    Cenario s(Abaco(versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
}

// Every request of every version in both environments: the address, the action (the
// service namespace immediately followed by the action text), "e" declared on the
// envelope, "e:<Procedure>.Execute" holding the header and the message escaped whole,
// one parse giving back exactly the header and the message; the message's namespace of
// the version; the answer read from "Outputxml".
TEST(Abaco, RequestsOfEveryVersionInBothEnvironments) {
  for (const std::string& versao : kVersoes) {
    for (bool producao : {true, false}) {
      for (const auto& [op, l] : Operacoes(versao)) {
        SCOPED_TRACE(versao + " " + op.Nome + (producao ? " producao" : " homologacao"));
        Cenario s(Abaco(versao, producao));
        s.Responder(RespostaServico(l, Erro(l.Resposta)));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.Header("SOAPAction"), kServico + "action/" + l.Acao + ".Execute");
        EXPECT_EQ(InicioEnvelope(req.Body),
                  "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:e=\"" +
                      kServico + "\">");
        const std::string proc = "e:" + l.Procedimento + ".Execute";
        EXPECT_EQ(CorpoSoap(req.Body), "<" + proc + "><e:Nfsecabecmsg>" + EscaparTextoXml(CabecalhoEsperado(versao)) +
                                           "</e:Nfsecabecmsg><e:Nfsedadosmsg>" + EscaparTextoXml(r.ArquivoEnvio) +
                                           "</e:Nfsedadosmsg></" + proc + ">");
        EXPECT_EQ(TextoDoFilho(req.Body, "Nfsedadosmsg"), r.ArquivoEnvio);
        const std::string ns = versao == "1.01" ? "" : Versao204(versao) ? kAbrasf : kServico;
        if (ns.empty()) {
          EXPECT_EQ(r.ArquivoEnvio.find(" xmlns="), std::string::npos) << r.ArquivoEnvio;
        } else {
          EXPECT_NE(r.ArquivoEnvio.find(" xmlns=\"" + ns + "\""), std::string::npos) << r.ArquivoEnvio;
        }
        EXPECT_EQ(Itens(r.Erros()).at(0),
                  (Item{"E160", "Arquivo em desacordo com o XML Schema", "Confira o arquivo"}));
      }
    }
  }
}

// The 1.00 lot goes to "http://www.e-nfs.com.braction/ARECEPCIONARLOTERPS.Execute" in
// "e:RecepcionarLoteRPS.Execute"; lot 15 is identified as L15, RPS 00123 series A as
// 00123A; its answer's protocol is read from "Outputxml".
TEST(Abaco, Version1LotIdentifiersAndAnswer) {
  Cenario s(Abaco());
  TNFSe& n = s.NovaNota("00123");
  n.IdentificacaoRps.Serie = "A";
  s.Responder(RespostaServico(LinhasV1().front(), "<EnviarLoteRpsResposta xmlns=\"" + kServico +
                                                      "\"><NumeroLote>15</NumeroLote><DataRecebimento>"
                                                      "2026-03-10T10:00:00</DataRecebimento><Protocolo>AB-15"
                                                      "</Protocolo></EnviarLoteRpsResposta>"));
  s.c.Emitir("15", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://www.e-nfs.com.braction/ARECEPCIONARLOTERPS.Execute");
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find("<e:RecepcionarLoteRPS.Execute>"), std::string::npos);
  EXPECT_NE(r.ArquivoEnvio.find("<LoteRps id=\"L15\">"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_NE(r.ArquivoEnvio.find("<InfRps id=\"00123A\">"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "AB-15");
}

// A message holding "&amp;" (an escaped '&' of a value) is escaped whole: the service's
// parser gives back "&amp;", not a bare '&'.
TEST(Abaco, EscapedMessageComesBackWhole) {
  Cenario s(Abaco());
  s.NovaNota().Servico.Discriminacao = "Corte & escova";
  s.Responder(RespostaServico(LinhasV1().front(), Erro("EnviarLoteRpsResposta")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_NE(r.ArquivoEnvio.find("Corte &amp; escova"), std::string::npos);
  EXPECT_NE(s.Ultima().Body.find("Corte &amp;amp; escova"), std::string::npos);
  EXPECT_EQ(TextoDoFilho(s.Ultima().Body, "Nfsedadosmsg"), r.ArquivoEnvio);
}

// Without the catalogue's service namespace nothing is sent and the error names the key.
TEST(Abaco, MissingServiceNamespaceNamesTheKey) {
  OpcoesCenario o = Abaco();
  o.NameSpace = {};
  Cenario s(o);
  s.NovaNota();
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_FALSE(Itens(r.Erros()).empty());
  EXPECT_NE(Itens(r.Erros()).front().Descricao.find("ProNameSpace"), std::string::npos)
      << Itens(r.Erros()).front().Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// Versions 1 validate every request against "nfse_v2010.xsd": a schema folder without it
// stops the lot before anything is sent.
TEST(Abaco, Version1WithoutItsSchemaSendsNothing) {
  Cenario s(Abaco());
  s.c.Configuracoes().Geral().MontarPathSchema = false;
  s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  Provedor(s).ConfigSchemas().Validar = true;
  s.NovaNota();
  std::string erro;
  try {
    s.c.Emitir("1", meLoteAssincrono, false);
    for (const Item& i : Itens(s.c.WebService().Emite().Erros())) erro += i.Codigo + " " + i.Descricao;
  } catch (const std::exception& e) {
    erro = e.what();
  }
  EXPECT_NE(erro.find("nfse_v2010.xsd"), std::string::npos) << erro;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// No Abaco RPS carries the taker's country, even when filled; 1.00 writes the rate as a
// fraction unless the Params say "NaoDividir100", the item without formatting or
// leading zeros; 2.04 writes the taker in "TomadorServico".
TEST(Abaco, Writers) {
  for (const std::string& versao : kVersoes) {
    SCOPED_TRACE(versao);
    Cenario s(Abaco(versao));
    TNFSe& n = s.NovaNota();
    n.Tomador.Endereco.CodigoPais = 249;
    n.Tomador.Endereco.CodigoMunicipio = "9999999";
    n.Servico.ItemListaServico = "01.01";
    const std::string xml = RpsEscrito(s);
    EXPECT_EQ(xml.find("CodigoPais"), std::string::npos) << xml;
    if (Versao204(versao)) {
      EXPECT_NE(xml.find("<TomadorServico>"), std::string::npos) << xml;
    } else {
      EXPECT_NE(xml.find("<Aliquota>0.0500</Aliquota>"), std::string::npos) << xml;
      EXPECT_NE(xml.find("<ItemListaServico>101</ItemListaServico>"), std::string::npos) << xml;
    }
  }
  OpcoesCenario o = Abaco();
  o.Params = "NaoDividir100:";
  Cenario s(o);
  s.NovaNota();
  EXPECT_NE(RpsEscrito(s).find("<Aliquota>5.0000</Aliquota>"), std::string::npos) << RpsEscrito(s);
}

// Written, read and written again: the same RPS and the same INI text, in every layout.
TEST(Abaco, WritersAndReadersAreInverse) {
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.Valores.ValorIssRetido = 5;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
      },
  };
  for (const std::string& versao : kVersoes) {
    for (size_t i = 0; i < variantes.size(); ++i) {
      SCOPED_TRACE(versao + " " + std::to_string(i));
      Cenario s(Abaco(versao));
      variantes[i](s.NovaNota());
      TNotaFiscal& original = *s.c.NotasFiscais().Items(0);
      const std::string xml = original.GerarXML();
      TNotaFiscal& lida = *s.c.NotasFiscais().New();
      ASSERT_TRUE(lida.LerXML(xml));
      EXPECT_EQ(lida.GerarXML(), xml);
      const std::string ini = original.GerarNFSeIni();
      TNotaFiscal& daIni = *s.c.NotasFiscais().New();
      ASSERT_TRUE(daIni.LerArqIni(ini));
      EXPECT_EQ(daIni.GerarNFSeIni(), ini);
    }
  }
}

// Signed with a real certificate, exactly as the service's parser reads them: the 1.00
// lot, the 2.04 RPS in its lot and the 2.04 cancellation verify with xmlsec1; the 2.04
// lot is valid for the official ABRASF 2.04 schema.
TEST(Abaco, SignedRequestsVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    std::string versao;
    TMetodo metodo;
  };
  for (const Caso& k : {Caso{"", tmRecepcionar}, Caso{"2.04", tmRecepcionar}, Caso{"2.04", tmCancelarNFSe}}) {
    for (const auto& [op, l] : Operacoes(k.versao)) {
      if (op.Metodo != k.metodo) continue;
      SCOPED_TRACE(k.versao + " " + op.Nome);
      OpcoesCenario o = Abaco(k.versao);
      o.CertificadoReal = true;
      Cenario s(o);
      s.Responder(RespostaServico(l, Erro(l.Resposta)));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const std::string enviado = TextoDoFilho(s.Ultima().Body, "Nfsedadosmsg");
      const auto arquivo = s.dir / "enviado.xml";
      testsupport::WriteFile(arquivo, enviado);
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1) << enviado;
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
      if (!Versao204(k.versao) || k.metodo != tmRecepcionar) continue;
      const std::filesystem::path schema = testsupport::SharedFile("schemas/abrasf_v2.04/nfse_v2-04.xsd");
      if (schema.empty()) continue;
      std::string saida;
      const int rc = testsupport::ValidarComoXmllint(schema, arquivo, &saida);
      EXPECT_EQ(rc, 0) << saida;
    }
  }
}

// ---- Catalogue

// Nova Lima's address is a 2.04 procedure; Varzea Grande's a version 1 one; both take
// the family's service namespace from its section.
TEST(Abaco, EmbeddedCatalogue) {
  struct Caso {
    int codigo;
    TVersaoNFSe versao;
  };
  for (const Caso& k : {Caso{3144805, ve204}, Caso{5108402, ve100}}) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    auto* p = dynamic_cast<TVexaNFSeXProvider*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigGeral().Provedor, proAbaco);
    EXPECT_EQ(p->ConfigGeral().Versao, k.versao);
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, kServico);
    if (k.versao == ve204) {
      EXPECT_NE(dynamic_cast<TVexaNFSeProviderAbaco204*>(p), nullptr);
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

// The requests of the Actcon, DeISS, Desenvolve, Digifred, eReceita, ISSe, ISSVitoria
// and Libre families as they travel, for every operation each offers in both
// environments: the address, the SOAP action, the namespace declarations and the body
// around header and message, all taken from the test catalogue's values of the
// environment (NameSpace, SoapAction, XMLNameSpace) where the family takes them from
// there; the answer of each read under the family's response tags. Then what happens
// without those values (nothing sent, the key named), when the environment of an
// existing provider changes, and for the operations a family does not offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kWsAbrasf = "http://nfse.abrasf.org.br";
// The test catalogue's values of each environment.
const std::pair<std::string, std::string> kNameSpace = {"urn:servico-producao", "urn:servico-homologacao"};
const std::pair<std::string, std::string> kSoapAction = {"urn:acao-producao/", "urn:acao-homologacao/"};
const std::pair<std::string, std::string> kXMLNameSpace = {"urn:mensagens-producao", "urn:mensagens-homologacao"};

const std::string& Amb(const std::pair<std::string, std::string>& p, bool producao) {
  return producao ? p.first : p.second;
}

// One operation of a family as the service names it: the body element, the action (the
// whole SOAPAction header, given the environment) and the ABRASF answer element.
struct Linha {
  TMetodo Metodo;
  std::string Elemento;
  std::function<std::string(bool)> Acao;
  std::string RespostaAbrasf;
};

// What the request of a family looks like: the envelope's declarations and the body,
// given the environment, the header and the message.
struct Familia {
  std::string Provedor, Versao;
  std::vector<Linha> Linhas;
  std::function<std::string(bool)> DeclaracoesEnvelope;
  std::function<std::string(const Linha&, bool, const std::string& Cab, const std::string& Msg)> Corpo;
  std::string TagResposta;  // first response tag: the element carrying the ABRASF answer
};

std::string Esc(const std::string& t) { return EscaparTextoXml(t); }

std::function<std::string(bool)> AcaoFixa(std::string AValor) {
  return [v = std::move(AValor)](bool) { return v; };
}
std::function<std::string(bool)> AcaoCatalogo(std::string ASufixo) {
  return [s = std::move(ASufixo)](bool p) { return Amb(kSoapAction, p) + s; };
}

// The ten standard operations: the request element + "Request" and the action name.
std::vector<Linha> LinhasPadrao(const std::function<std::function<std::string(bool)>(const std::string&)>& AAcao,
                                const std::vector<TMetodo>& AExcluir = {}) {
  struct P {
    TMetodo m;
    const char* op;
    const char* resp;
  };
  static const P padrao[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  std::vector<Linha> r;
  for (const P& p : padrao) {
    if (std::find(AExcluir.begin(), AExcluir.end(), p.m) != AExcluir.end()) continue;
    r.push_back({p.m, std::string(p.op) + "Request", AAcao(p.op), p.resp});
  }
  return r;
}

std::string CabecalhoEDados(const std::string& Pfx, const std::string& Cab, const std::string& Msg) {
  return "<" + Pfx + "nfseCabecMsg>" + Esc(Cab) + "</" + Pfx + "nfseCabecMsg><" + Pfx + "nfseDadosMsg>" + Esc(Msg) +
         "</" + Pfx + "nfseDadosMsg>";
}

const std::vector<Familia>& Familias() {
  static const std::vector<Familia> f = [] {
    std::vector<Familia> r;
    // Actcon: the element declares nfse with the catalogue's NameSpace.
    for (const char* versao : {"2.01", "2.02"})
      r.push_back({"Actcon", versao, LinhasPadrao([](const std::string& op) { return AcaoCatalogo(op); }),
                   [](bool) { return std::string(); },
                   [](const Linha& l, bool p, const std::string& c, const std::string& m) {
                     return "<nfse:" + l.Elemento + " xmlns:nfse=\"" + Amb(kNameSpace, p) + "\">" +
                            CabecalhoEDados("", c, m) + "</nfse:" + l.Elemento + ">";
                   },
                   "outputXML"});
    r.push_back({"DeISS", "2.03", LinhasPadrao([](const std::string& op) { return AcaoCatalogo(op); }),
                 [](bool p) { return " xmlns:tns=\"" + Amb(kNameSpace, p) + "\""; },
                 [](const Linha& l, bool, const std::string& c, const std::string& m) {
                   return "<tns:" + l.Elemento + ">" + CabecalhoEDados("", c, m) + "</tns:" + l.Elemento + ">";
                 },
                 "outputXML"});
    {
      Familia d{"Desenvolve", "2.03", {},
                [](bool p) { return " xmlns:tns=\"" + Amb(kNameSpace, p) + "\""; },
                [](const Linha& l, bool, const std::string&, const std::string& m) {
                  return "<tns:" + l.Elemento + "><xml>" + Esc(m) + "</xml></tns:" + l.Elemento + ">";
                },
                "return"};
      d.Linhas = {{tmRecepcionar, "enviarLoteRpsEnvio", AcaoFixa(""), "EnviarLoteRpsResposta"},
                  {tmRecepcionarSincrono, "enviarLoteRpsSincronoEnvio", AcaoFixa(""), "EnviarLoteRpsSincronoResposta"},
                  {tmGerar, "gerarNfseEnvio", AcaoFixa(""), "GerarNfseResposta"},
                  {tmConsultarLote, "consultarLoteRpsEnvio", AcaoFixa(""), "ConsultarLoteRpsResposta"},
                  {tmConsultarNFSePorRps, "consultarNfseRpsEnvio", AcaoFixa(""), "ConsultarNfseRpsResposta"},
                  {tmCancelarNFSe, "cancelarNfseEnvio", AcaoFixa(""), "CancelarNfseResposta"}};
      r.push_back(d);
    }
    r.push_back({"Digifred", "2.00",
                 LinhasPadrao([](const std::string& op) { return AcaoFixa(kWsAbrasf + "/" + op); }),
                 [](bool) { return " xmlns:ns2=\"" + kWsAbrasf + "\""; },
                 [](const Linha& l, bool, const std::string& c, const std::string& m) {
                   return "<ns2:" + l.Elemento + ">" + CabecalhoEDados("", c, m) + "</ns2:" + l.Elemento + ">";
                 },
                 "outputXML"});
    {
      Familia e{"eReceita", "2.02",
                LinhasPadrao([](const std::string& op) { return AcaoCatalogo(op); },
                             {tmConsultarNFSeServicoPrestado, tmConsultarNFSeServicoTomado}),
                [](bool p) { return " xmlns:nfs=\"" + Amb(kNameSpace, p) + "\""; },
                [](const Linha& l, bool, const std::string& c, const std::string& m) {
                  return "<nfs:" + l.Elemento + ">" + CabecalhoEDados("nfs:", c, m) + "</nfs:" + l.Elemento + ">";
                },
                "outputXML"};
      for (Linha& l : e.Linhas)
        if (l.Metodo == tmConsultarNFSePorFaixa) {
          l.Elemento = "ConsultarNfseFaixaRequest";
          l.Acao = AcaoCatalogo("ConsultarNfseFaixa");
        }
      r.push_back(e);
    }
    {
      Familia i{"ISSe", "2.01", {}, [](bool p) { return " xmlns:ws=\"" + Amb(kSoapAction, p) + "\""; },
                [](const Linha& l, bool, const std::string&, const std::string& m) {
                  return "<ws:" + l.Elemento + "><xml>" + Esc(m) + "</xml></ws:" + l.Elemento + ">";
                },
                "return"};
      const std::pair<TMetodo, std::pair<const char*, const char*>> ops[] = {
          {tmRecepcionar, {"EnviarLoteRps", "EnviarLoteRpsSincronoResposta"}},
          {tmRecepcionarSincrono, {"EnviarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"}},
          {tmGerar, {"GerarNfse", "GerarNfseResposta"}},
          {tmConsultarLote, {"ConsultarLoteRps", "ConsultarLoteRpsResposta"}},
          {tmConsultarNFSePorFaixa, {"ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"}},
          {tmConsultarNFSePorRps, {"ConsultarNfseRps", "ConsultarNfseRpsResposta"}},
          {tmConsultarNFSeServicoPrestado, {"ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"}},
          {tmConsultarNFSeServicoTomado, {"ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"}},
          {tmCancelarNFSe, {"CancelarNfse", "CancelarNfseResposta"}},
          {tmSubstituirNFSe, {"SubstituirNfse", "SubstituirNfseResposta"}}};
      for (const auto& [m, n] : ops)
        i.Linhas.push_back({m, n.first, [op = std::string(n.first)](bool p) { return Amb(kSoapAction, p) + "#" + op; },
                            n.second});
      r.push_back(i);
    }
    {
      Familia v{"ISSVitoria", "2.00", {}, [](bool) { return std::string(); },
                [](const Linha& l, bool, const std::string&, const std::string& m) {
                  return "<" + l.Elemento + " xmlns=\"" + kAbrasf + "\"><mensagemXML>" + Esc(m) + "</mensagemXML></" +
                         l.Elemento + ">";
                },
                ""};
      for (Linha l : LinhasPadrao([](const std::string& op) { return AcaoFixa(kAbrasf + "/" + op); })) {
        l.Elemento = l.Elemento.substr(0, l.Elemento.size() - 7);  // without "Request"
        if (l.Metodo == tmConsultarNFSePorFaixa) {
          l.Elemento = "ConsultarNfseFaixa";
          l.Acao = AcaoFixa(kAbrasf + "/ConsultarNfseFaixa");
        }
        v.Linhas.push_back(l);
      }
      r.push_back(v);
    }
    {
      Familia b{"Libre", "2.04", {}, [](bool p) { return " xmlns:nfse=\"" + Amb(kNameSpace, p) + "\""; },
                [](const Linha& l, bool, const std::string&, const std::string& m) {
                  return "<nfse:" + l.Elemento + "><xml>" + Esc(m) + "</xml></nfse:" + l.Elemento + ">";
                },
                "return"};
      for (Linha l : LinhasPadrao([](const std::string&) { return AcaoFixa(""); },
                                  {tmRecepcionarSincrono, tmGerar})) {
        l.Elemento = l.Elemento.substr(0, l.Elemento.size() - 7);
        b.Linhas.push_back(l);
      }
      r.push_back(b);
    }
    return r;
  }();
  return f;
}

OpcoesCenario Opcoes(const Familia& f, bool producao) {
  OpcoesCenario o;
  o.Provedor = f.Provedor;
  o.Versao = f.Versao;
  o.Producao = producao;
  o.NameSpace = kNameSpace;
  o.SoapAction = kSoapAction;
  o.XMLNameSpace = kXMLNameSpace;
  return o;
}

const OperacaoComponente& Operacao(TMetodo m) {
  for (const OperacaoComponente& op : OperacoesABRASFv2())
    if (op.Metodo == m) return op;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer to one operation: the ABRASF answer escaped in the element of
// the family's first response tag (the operation's "Result" for ISSVitoria).
std::string RespostaServico(const Familia& f, const Linha& l, const std::string& Abrasf) {
  const std::string tag = f.TagResposta.empty() ? l.Elemento + "Result" : f.TagResposta;
  return "<r:" + l.Elemento + "Response xmlns:r=\"urn:resposta\"><" + tag + ">" + Esc(Abrasf) + "</" + tag + "></r:" +
         l.Elemento + "Response>";
}

std::string Cabecalho(Cenario& s) {
  return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()).ConfigMsgDados().DadosCabecalho;
}

}  // namespace

// Every operation of every family in both environments, against the request it must
// produce; the service's error message is read from the family's answer form.
TEST(FamiliasNameSpaceCatalogo, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (const Familia& f : Familias()) {
    for (bool producao : {true, false}) {
      for (const Linha& l : f.Linhas) {
        const OperacaoComponente& op = Operacao(l.Metodo);
        SCOPED_TRACE(f.Provedor + " " + f.Versao + " " + op.Nome + (producao ? " producao" : " homologacao"));
        Cenario s(Opcoes(f, producao));
        s.Responder(RespostaServico(f, l, RespostaComErro(l.RespostaAbrasf, "E77", "Recusado")));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u) << Itens(op.Resposta(s).Erros()).size();
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), l.Acao(producao));
        EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"" + f.DeclaracoesEnvelope(producao) +
                                "><soapenv:Header/><soapenv:Body>" +
                                f.Corpo(l, producao, Cabecalho(s), r.ArquivoEnvio) +
                                "</soapenv:Body></soapenv:Envelope>");
        ASSERT_FALSE(Itens(r.Erros()).empty());
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E77", "Recusado"}));
        EXPECT_FALSE(r.Sucesso);
      }
    }
  }
}

// Where a family takes a namespace or action from the catalogue, a missing value of the
// environment stops the operation before anything is sent, naming the key; the bare
// action name is used where the SoapAction is optional.
TEST(FamiliasNameSpaceCatalogo, MissingCatalogueValuesStopBeforeSending) {
  struct Caso {
    std::string provedor, versao;
    bool producao;
    const char* falta;  // NameSpace, SoapAction or XMLNameSpace
    bool enviado;       // the value is optional: the request goes
  };
  const std::vector<Caso> casos = {
      {"Actcon", "2.02", true, "NameSpace", false},    {"Actcon", "2.01", false, "XMLNameSpace", false},
      {"Actcon", "2.02", true, "SoapAction", true},    {"DeISS", "2.03", false, "NameSpace", false},
      {"DeISS", "2.03", true, "SoapAction", true},     {"Desenvolve", "2.03", true, "NameSpace", false},
      {"eReceita", "2.02", false, "NameSpace", false}, {"eReceita", "2.02", true, "SoapAction", false},
      {"ISSe", "2.01", false, "SoapAction", false},    {"Libre", "2.04", true, "NameSpace", false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.provedor + " " + k.versao + " sem " + k.falta + (k.producao ? " producao" : " homologacao"));
    OpcoesCenario o;
    o.Provedor = k.provedor;
    o.Versao = k.versao;
    o.Producao = k.producao;
    o.NameSpace = kNameSpace;
    o.SoapAction = kSoapAction;
    o.XMLNameSpace = kXMLNameSpace;
    std::pair<std::string, std::string>& alvo = std::string(k.falta) == "NameSpace"    ? o.NameSpace
                                                : std::string(k.falta) == "SoapAction" ? o.SoapAction
                                                                                       : o.XMLNameSpace;
    (k.producao ? alvo.first : alvo.second).clear();
    Cenario s(o);
    s.Responder(RespostaComErro("CancelarNfseResposta", "E1", "x"));
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    if (k.enviado) {
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << Itens(r.Erros()).size();
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), "CancelarNfse");
    } else {
      const std::string chave = (k.producao ? "Pro" : "Hom") + std::string(k.falta);
      EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{FaltaChave(k.provedor, chave)});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

// The same provider object, its environment switched, builds the next request with the
// other environment's catalogue values (address, declarations, action, message
// namespace).
TEST(FamiliasNameSpaceCatalogo, SwitchingTheEnvironmentChangesTheNextRequest) {
  for (const Familia& f : Familias()) {
    SCOPED_TRACE(f.Provedor + " " + f.Versao);
    Cenario s(Opcoes(f, true));
    const Linha* rps = nullptr;
    for (const Linha& l : f.Linhas)
      if (l.Metodo == tmConsultarNFSePorRps) rps = &l;
    ASSERT_NE(rps, nullptr);
    for (bool producao : {true, false, true}) {
      s.c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
      s.Responder(RespostaServico(f, *rps, RespostaComErro(rps->RespostaAbrasf, "E1", "x")));
      s.c.ConsultarNFSePorRps("10", "A", "1");
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), rps->Acao(producao));
      EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"" + f.DeclaracoesEnvelope(producao) +
                              "><soapenv:Header/><soapenv:Body>" +
                              f.Corpo(*rps, producao, Cabecalho(s), s.c.WebService().ConsultaNFSeporRps().ArquivoEnvio) +
                              "</soapenv:Body></soapenv:Envelope>");
      if (f.Provedor == "Actcon") {
        EXPECT_NE(s.c.WebService().ConsultaNFSeporRps().ArquivoEnvio.find("xmlns=\"" + Amb(kXMLNameSpace, producao) +
                                                                          "\""),
                  std::string::npos);
      }
    }
  }
}

// The operations a family's service does not have record X999 with the client's
// not-implemented message, and nothing is sent.
TEST(FamiliasNameSpaceCatalogo, OperationsLeftOutRecordX999) {
  struct Caso {
    std::string provedor, versao;
    TMetodo metodo;
    std::string operacao;
  };
  const std::vector<Caso> casos = {
      {"Desenvolve", "2.03", tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa"},
      {"Desenvolve", "2.03", tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe"},
      {"Desenvolve", "2.03", tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe"},
      {"Desenvolve", "2.03", tmSubstituirNFSe, "Substituir NFSe"},
      {"eReceita", "2.02", tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe"},
      {"eReceita", "2.02", tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe"},
      {"Libre", "2.04", tmRecepcionarSincrono, "Recepcionar Síncrono"},
      {"Libre", "2.04", tmGerar, "Gerar NFSe"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.provedor + " " + k.operacao);
    Familia f;
    f.Provedor = k.provedor;
    f.Versao = k.versao;
    Cenario s(Opcoes(f, true));
    const OperacaoComponente& op = Operacao(k.metodo);
    op.Executar(s);
    EXPECT_EQ(Itens(op.Resposta(s).Erros()),
              (std::vector<Item>{{"X999", "Serviço " + k.operacao +
                                              " não implementado para este provedor."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Each family's writer and reader are inverses, in XML and INI: written, read and
// written again, the same text, over a plain invoice and one with retentions, a
// retained ISS, a service due elsewhere and markup characters.
TEST(FamiliasNameSpaceCatalogo, WritersAndReadersAreInverse) {
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.Servico.Valores.ValorPis = 1.5;
        n.Servico.Valores.ValorCofins = 2.25;
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.Valores.ValorIss = 5;
        n.Servico.Valores.Aliquota = 5;
        n.Servico.MunicipioIncidencia = 3550308;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
      },
  };
  for (const Familia& f : Familias()) {
    for (size_t i = 0; i < variantes.size(); ++i) {
      SCOPED_TRACE(f.Provedor + " " + f.Versao + " " + std::to_string(i));
      Cenario s(Opcoes(f, true));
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

// The asynchronous lot of each family as sent (signed with a real certificate where the
// family signs it) against the official ABRASF schema of its layout version, Actcon with
// the catalogue's message namespace set to the ABRASF one. What a family's service
// takes otherwise than the ABRASF schema is put back in a copy first, so that only that
// differs: Actcon 2.01's taker group "TomadorServico", Libre's own schema address and
// its lot without version attribute. (Digifred's dates with their time and Actcon's
// schema folders are tested with those families.)
TEST(FamiliasNameSpaceCatalogo, LotsPassTheAbrasfSchemaOfTheirVersion) {
  using TAjuste = std::function<std::string(std::string)>;
  auto trocar = [](std::string t, const std::string& de, const std::string& para) {
    EXPECT_NE(t.find(de), std::string::npos) << de;
    return FastStringReplace(t, de, para, rfReplaceAll);
  };
  struct Caso {
    std::string provedor, versao, esquema;
    TAjuste ajuste;
  };
  const TAjuste nada = [](std::string t) { return t; };
  const std::vector<Caso> casos = {
      {"Actcon", "2.01", "schemas/abrasf_v2.01/nfse_v2-01.xsd",
       [&](std::string t) {
         return trocar(trocar(std::move(t), "<TomadorServico>", "<Tomador>"), "</TomadorServico>", "</Tomador>");
       }},
      {"DeISS", "2.03", "schemas/abrasf_v2.03/nfse_v2-03.xsd", nada},
      {"Desenvolve", "2.03", "schemas/abrasf_v2.03/nfse_v2-03.xsd", nada},
      {"eReceita", "2.02", "schemas/abrasf_v2.02/nfse_v2-02.xsd", nada},
      {"ISSe", "2.01", "schemas/abrasf_v2.01/nfse_v2-01.xsd", nada},
      {"ISSVitoria", "2.00", "schemas/abrasf_v2.01/nfse_v2-01.xsd", nada},
      {"Libre", "2.04", "schemas/abrasf_v2.04/nfse_v2-04.xsd",
       [&](std::string t) {
         return trocar(trocar(std::move(t), "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd", kAbrasf),
                       "<LoteRps>", "<LoteRps versao=\"2.04\">");
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.provedor + " " + k.versao);
    QV_REQUIRE_SHARED(k.esquema);
    const Familia* f = nullptr;
    for (const Familia& x : Familias())
      if (x.Provedor == k.provedor && x.Versao == k.versao) f = &x;
    ASSERT_NE(f, nullptr);
    const Linha* lote = nullptr;
    for (const Linha& l : f->Linhas)
      if (l.Metodo == tmRecepcionar) lote = &l;
    ASSERT_NE(lote, nullptr);
    OpcoesCenario o = Opcoes(*f, true);
    o.XMLNameSpace = {kAbrasf, kAbrasf};
    o.CertificadoReal = true;
    Cenario s(o);
    TNFSe& n = s.NovaNota("10");
    n.Tomador.RazaoSocial = "Cliente & Filhos";
    n.Servico.CodigoCnae = "9602501";  // Desenvolve always writes it
    s.Responder(RespostaServico(*f, *lote, RespostaComErro(lote->RespostaAbrasf, "E160", "T")));
    s.c.Emitir("5", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(s.http->Requisicoes().size(), 1u) << Itens(r.Erros()).size();
    const std::string lido = k.ajuste(r.ArquivoEnvio);
    EXPECT_EQ(ValidarComSchema(s.dir.path(), testsupport::SharedDir() / k.esquema, lido), "") << lido;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

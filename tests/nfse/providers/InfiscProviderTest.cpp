// The Infisc own-layout providers (1.0 and 1.1) over the recording transport: the
// factory and configuration, the requests of the five operations in both versions,
// the selection rules of the range query, the request checks and escaping, the
// answers of each operation with their messages classified by their own situation,
// the embedded catalogue and the signed 1.1 requests checked by xmlsec1.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "Infisc.Provider.hpp"
#include "InfiscTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Used for the catalogue lines of the scene as well as for the expected envelopes, so those two
// move together. EmbeddedCatalogue also compares it with the namespace shipped for the
// municipalities of version 1.01.
constexpr const char* kNS = "http://ws.pc.gif.com.br/";
// The issuer's number as it must open the content of each of the five requests, digits only.
constexpr const char* kCNPJ = "<CNPJ>11222333000181</CNPJ>";

// A moment that does not move, so the sending time inside a lot can be compared as text: it
// becomes "2024-03-15 10:30:05".
class RelogioFixo : public platform::IVexaClock {
public:
  TDateTime Now() override { return EncodeDateTime(2024, 3, 15, 10, 30, 5); }
};

OpcoesCenario Opcoes(const std::string& Versao = "1.00", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Infisc";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

// The family's scene: the test municipality with the service namespace in its
// catalogue section unless told otherwise, and a fixed clock.
struct CenaInfisc {
  // The order matters. The namespace lines have to be in Params before SetCodigoMunicipio, which
  // makes the configuration take them up, and validation is switched off afterwards on the
  // resulting provider. Left on, it would stop requests with X800, because no schema is shipped
  // for this layout. With ComNameSpace false none of this happens, so validation stays as it was.
  explicit CenaInfisc(const OpcoesCenario& o = Opcoes(), bool ComNameSpace = true) : s(o) {
    if (ComNameSpace) {
      auto& linhas = s.c.Configuracoes().WebServices().Params;
      linhas.push_back(std::string("ProNameSpace=") + kNS);
      linhas.push_back(std::string("HomNameSpace=") + kNS);
      s.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
      s.c.Provider()->ConfigSchemas().Validar = false;
    }
    // The scene can also be built for a version whose provider is of another class or is absent;
    // the cast then gives null and no clock is set.
    if (auto* p = dynamic_cast<TVexaNFSeProviderInfisc*>(s.c.Provider().get())) p->Relogio = &relogio;
  }
  // Also serves version 1.01, whose provider class derives from this one. A wrong or missing
  // provider ends the test with an exception and not with a null dereference.
  TVexaNFSeProviderInfisc& Provedor() {
    auto* p = dynamic_cast<TVexaNFSeProviderInfisc*>(s.c.Provider().get());
    if (!p) throw std::logic_error("sem provedor Infisc");
    return *p;
  }
  // An invoice of the own layout with that NFS-e and RPS number.
  TNFSe& Nota(const std::string& Numero) {
    // The list owns the invoice and the caller gets a reference to change it through.
    // PreencherBasica runs before the numbers are set, since it could otherwise overwrite them.
    // Changes a test makes to the returned invoice must come before the emission.
    TNFSe& n = s.c.NotasFiscais().New()->NFSe();
    PreencherBasica(n);
    n.Numero = Numero;
    n.IdentificacaoRps.Numero = Numero;
    return n;
  }
  // The body of the last request.
  std::string Corpo() const { return CorpoSoap(s.Ultima().Body); }

  // Declared before s, so it is built first and destroyed last: the provider living inside s keeps
  // a pointer to it.
  RelogioFixo relogio;
  Cenario s;
};

// Answers: the response element of the operation holding the given content.
std::string Resposta(const std::string& Elemento, const std::string& Conteudo) {
  // Only the wrapper has a prefix; the response element inside has neither prefix nor namespace.
  // Conteudo is inserted unescaped so that callers can pass elements, and a text that needs
  // escaping has to arrive escaped.
  return "<ns2:Resposta xmlns:ns2=\"" + std::string(kNS) + "\"><" + Elemento + ">" + Conteudo + "</" + Elemento +
         "></ns2:Resposta>";
}
std::string Motivos(const std::vector<std::string>& Textos) {
  std::string r = "<motivos>";
  for (const std::string& t : Textos) r += "<mot>" + t + "</mot>";
  return r + "</motivos>";
}

void Cancelar(Cenario& s, const std::string& Chave, const std::string& Codigo) {
  TInfCancelamento inf;
  inf.ChaveNFSe = Chave;
  inf.CodCancelamento = Codigo;
  s.c.CancelarNFSe(inf);
}

void ConsultarFaixa(Cenario& s, const std::string& Ini, const std::string& Fin, TDateTime DataIni = 0,
                    TDateTime DataFin = 0, const std::string& Serie = "") {
  // Empty texts and zero dates stand for "not given" and are passed on without a check. What
  // becomes of them depends on the version: 1.01 leaves out a zero date, while 1.00 may write it
  // as a real one, as RangeSelectionByVersion shows.
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorFaixa;
  inf.NumeroIniNFSe = Ini;
  inf.NumeroFinNFSe = Fin;
  inf.DataInicial = DataIni;
  inf.DataFinal = DataFin;
  inf.SerieNFSe = Serie;
  s.c.ConsultarNFSeGenerico(inf);
}

}  // namespace

TEST(InfiscProprio, FactoryAndConfiguration) {
  struct Caso {
    const char* versao;
    std::function<bool(IVexaNFSeXProvider*)> classe;
  };
  // typeid compares the exact class. A dynamic_cast would not do here, because the 1.01 provider
  // also passes for the 1.00 one it derives from. An empty version gives the same class as "1.00",
  // and the versions without a provider must give null.
  const std::vector<Caso> casos = {
      {"", [](IVexaNFSeXProvider* p) { return typeid(*p) == typeid(TVexaNFSeProviderInfisc); }},
      {"1.00", [](IVexaNFSeXProvider* p) { return typeid(*p) == typeid(TVexaNFSeProviderInfisc); }},
      {"1.01", [](IVexaNFSeXProvider* p) { return typeid(*p) == typeid(TVexaNFSeProviderInfisc101); }},
      {"2.01", [](IVexaNFSeXProvider* p) { return typeid(*p) == typeid(TVexaNFSeProviderInfisc201); }},
      {"2.03", [](IVexaNFSeXProvider* p) { return typeid(*p) == typeid(TVexaNFSeProviderInfisc203); }},
      {"2.02", [](IVexaNFSeXProvider* p) { return p == nullptr; }},
      {"2.04", [](IVexaNFSeXProvider* p) { return p == nullptr; }},
  };
  for (const Caso& k : casos) {
    // The plain scene and not CenaInfisc, whose constructor uses the provider without testing it
    // and so could not run the rows that expect null.
    Cenario s(Opcoes(k.versao));
    EXPECT_TRUE(k.classe(s.c.Provider().get())) << k.versao;
  }

  for (const char* versao : {"1.00", "1.01"}) {
    SCOPED_TRACE(versao);
    const bool v101 = std::string(versao) == "1.01";
    CenaInfisc c(Opcoes(versao));
    TVexaNFSeProviderInfisc& p = c.Provedor();
    const TConfigGeral& g = p.GetConfigGeral();
    EXPECT_EQ(g.Layout, loProprio);
    EXPECT_EQ(g.Identificador, "");
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(g.ConsultaLote);
    EXPECT_FALSE(g.ConsultaSitLote);
    EXPECT_TRUE(g.ConsultaPorFaixa);
    EXPECT_TRUE(g.DetalharServico);
    const TVexaNFSeXServicosDispobilizados& sv = g.ServicosDisponibilizados();
    EXPECT_TRUE(sv.EnviarLoteAssincrono && sv.ConsultarLote && sv.ConsultarFaixaNfse && sv.ConsultarNfseChave &&
                sv.CancelarNfse);
    EXPECT_FALSE(sv.EnviarLoteSincrono || sv.EnviarUnitario || sv.ConsultarRps || sv.ConsultarNfse ||
                 sv.ConsultarSituacao || sv.SubstituirNfse);
    EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico && g.Particularidades().PermiteTagOutrasInformacoes);
    const TConfigWebServices& ws = p.GetConfigWebServices();
    // Two version texts live side by side. VersaoDados follows the layout, while VersaoAtrib is
    // "1.0" in both, and that is why a lot marked versao="1.0" can hold invoices marked "1.1".
    EXPECT_EQ(ws.VersaoDados, v101 ? "1.1" : "1.00");
    EXPECT_EQ(ws.VersaoAtrib, "1.0");
    EXPECT_EQ(ws.AtribVerLote, "versao");
    const TConfigMsgDados& m = p.GetConfigMsgDados();
    EXPECT_TRUE(m.UsarNumLoteConsLote);
    EXPECT_EQ(m.LoteRps().xmlns, kNS);
    EXPECT_EQ(m.CancelarNFSe().xmlns, kNS);
    EXPECT_EQ(m.CancelarNFSe().DocElemento, v101 ? "pedCancelaNFSe" : "Pedido");
    const TConfigAssinar& a = p.GetConfigAssinar();
    EXPECT_EQ(a.LoteRps && a.ConsultarLote && a.ConsultarNFSePorFaixa && a.ConsultarNFSePorChave && a.CancelarNFSe,
              v101);
    EXPECT_FALSE(a.Rps);
    // Without a URI the signature's reference stays empty and covers the whole document.
    // SignedLotAndCancellationPassXmlsec1 looks for exactly that empty reference in version 1.1.
    EXPECT_EQ(a.IncluirURI, !v101);
    // Nothing is shipped for the layout: validation stays on with the core's name.
    EXPECT_EQ(p.GetConfigSchemas().Recepcionar, "nfse.xsd");

    // ok is handed in and changed by the conversion. Both letter cases are accepted, but a text
    // that is neither S nor N, such as "1", still returns snSim and clears ok. The result means
    // something only while ok is true, so the unknown text has to be tried last.
    bool ok = true;
    EXPECT_EQ(p.SimNaoToStr(snSim), "S");
    EXPECT_EQ(p.SimNaoToStr(snNao), "N");
    EXPECT_EQ(p.StrToSimNao(ok, "s"), snSim);
    EXPECT_EQ(p.StrToSimNao(ok, "N"), snNao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.StrToSimNao(ok, "1"), snSim);
    EXPECT_FALSE(ok);
  }
}

TEST(InfiscProprio, RequestsOfTheFiveOperations) {
  // The service namespace is the default one of the envelope, so the body elements below need no
  // prefix to belong to it.
  const std::string envelope = std::string("<soapenv:Envelope xmlns:soapenv=\"") + CSoap11EnvelopeNS +
                               "\" xmlns=\"" + kNS + "\">";
  for (const char* versao : {"1.00", "1.01"}) {
    for (bool producao : {true, false}) {
      SCOPED_TRACE(std::string(versao) + (producao ? " producao" : " homologacao"));
      const bool v101 = std::string(versao) == "1.01";
      // The marking signer puts "<Signature/>" last into what it signs.
      const std::string assinatura = v101 ? "<Signature/>" : "";
      CenaInfisc c(Opcoes(versao, producao));
      Cenario& s = c.s;
      // Looks at the last request sent, so it has to follow each operation directly. The
      // SOAPAction header must be present even though its value is empty; a missing header would
      // fail the check before it.
      auto conferir = [&](const std::string& corpo) {
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_TRUE(req.HasHeader("SOAPAction"));
        EXPECT_EQ(req.Header("SOAPAction"), "");
        EXPECT_EQ(InicioEnvelope(req.Body), envelope);
        EXPECT_EQ(c.Corpo(), corpo);
      };

      // The lot of two RPS: each entry holds the writer's infNFSe unchanged.
      c.Nota("12");
      c.Nota("13");
      // The automatic mode has to resolve to the asynchronous lot, which is the provider's
      // ModoEnvio; the request element checked below proves it.
      s.c.Emitir("55", meAutomatico, false);
      const TNFSeEmiteResponse& e = s.c.WebService().Emite();
      std::string entradas;
      for (int i = 0; i < 2; ++i) {
        const std::string& rps = s.c.NotasFiscais().Items(i)->XmlRps;
        EXPECT_NE(rps.find(v101 ? "<infNFSe versao=\"1.1\">" : "<infNFSe versao=\"1.00\">"), std::string::npos);
        // The expected entry is rebuilt from the text the writer left on the invoice: its inner
        // part is cut out and put into a bare NFS-e element. The entries must follow the order in
        // which the invoices were added.
        entradas += "<NFS-e>" + SeparaDados(rps, "NFS-e") + "</NFS-e>";
      }
      const std::string lote = "<envioLote versao=\"1.0\">" + std::string(kCNPJ) +
                               "<dhTrans>2024-03-15 10:30:05</dhTrans>" + entradas + assinatura + "</envioLote>";
      EXPECT_EQ(e.ArquivoEnvio, lote);
      conferir("<enviarLoteNotasRequest>" + lote + "</enviarLoteNotasRequest>");

      // The protocol comes first and the lot number second. This provider asks by lot number, so
      // an empty protocol is no obstacle.
      s.c.ConsultarLoteRps("", "55");
      conferir("<obterCriticaLoteRequest><pedidoStatusLote versao=\"1.0\">" + std::string(kCNPJ) +
               "<cLote>55</cLote>" + assinatura + "</pedidoStatusLote></obterCriticaLoteRequest>");

      ConsultarFaixa(s, "10", "20");
      conferir("<obterLoteNotaFiscalRequest><pedidoLoteNFSe versao=\"1.0\">" + std::string(kCNPJ) +
               "<notaInicial>10</notaInicial><notaFinal>20</notaFinal>" + assinatura +
               "</pedidoLoteNFSe></obterLoteNotaFiscalRequest>");

      s.c.ConsultarNFSePorChave("43112223330001815500A000000012000000345");
      conferir("<obterNotaFiscalRequest><pedidoNFSe versao=\"1.0\">" + std::string(kCNPJ) +
               "<chvAcessoNFS-e>43112223330001815500A000000012000000345</chvAcessoNFS-e>" + assinatura +
               "</pedidoNFSe></obterNotaFiscalRequest>");

      Cancelar(s, "4311", "2");
      conferir("<cancelarNotaFiscalRequest><pedCancelaNFSe versao=\"1.0\">" + std::string(kCNPJ) +
               "<chvAcessoNFS-e>4311</chvAcessoNFS-e><motivo>2</motivo>" + assinatura +
               "</pedCancelaNFSe></cancelarNotaFiscalRequest>");

      // 1.1 signs each request as a whole, the RPS never; 1.0 signs nothing.
      const std::vector<std::string> assinados =
          v101 ? std::vector<std::string>{"envioLote|envioLote", "pedidoStatusLote|pedidoStatusLote",
                                          "pedidoLoteNFSe|pedidoLoteNFSe", "pedidoNFSe|pedidoNFSe",
                                          "pedCancelaNFSe|pedCancelaNFSe"}
               : std::vector<std::string>{};
      // Comparing the whole list checks three things at once: that the five requests were signed,
      // that it happened in the order of the calls, and that nothing else was signed.
      EXPECT_EQ(s.Assinados, assinados);
    }
  }
}

TEST(InfiscProprio, RangeSelectionByVersion) {
  const TDateTime d1 = EncodeDate(2024, 3, 1), d2 = EncodeDate(2024, 3, 31);
  struct Caso {
    const char* nome;
    const char* versao;
    std::string ini, fin;
    TDateTime dataIni, dataFin;
    std::string serie;
    std::string selecao;
  };
  // Version 1.01 writes both number elements even when they are empty and then adds the dates that
  // are not zero. Version 1.00 chooses: with both numbers it ignores the dates, otherwise it drops
  // the numbers and writes both dates, whatever they hold. A zero date is then written as
  // 1899-12-30, day zero of TDateTime. The series comes last in both and is escaped.
  const std::vector<Caso> casos = {
      {"1.01 numbers only", "1.01", "10", "20", 0, 0, "", "<notaInicial>10</notaInicial><notaFinal>20</notaFinal>"},
      {"1.01 dates only: empty numbers", "1.01", "", "", d1, d2, "",
       "<notaInicial></notaInicial><notaFinal></notaFinal><emissaoInicial>2024-03-01</emissaoInicial>"
       "<emissaoFinal>2024-03-31</emissaoFinal>"},
      {"1.01 one date and a series", "1.01", "10", "", 0, d2, "A",
       "<notaInicial>10</notaInicial><notaFinal></notaFinal><emissaoFinal>2024-03-31</emissaoFinal>"
       "<serieNotaFiscal>A</serieNotaFiscal>"},
      {"1.00 both numbers", "1.00", "10", "20", d1, d2, "",
       "<notaInicial>10</notaInicial><notaFinal>20</notaFinal>"},
      {"1.00 only the initial number: the two dates", "1.00", "10", "", 0, 0, "",
       "<emissaoInicial>1899-12-30</emissaoInicial><emissaoFinal>1899-12-30</emissaoFinal>"},
      {"1.00 dates", "1.00", "", "", d1, d2, "U&1",
       "<emissaoInicial>2024-03-01</emissaoInicial><emissaoFinal>2024-03-31</emissaoFinal>"
       "<serieNotaFiscal>U&amp;1</serieNotaFiscal>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenaInfisc c(Opcoes(k.versao));
    ConsultarFaixa(c.s, k.ini, k.fin, k.dataIni, k.dataFin, k.serie);
    const TNFSeConsultaNFSeResponse& r = c.s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(r.Metodo, tmConsultarNFSePorFaixa);
    // 1.1 signs the request (the marking signer's element last).
    const std::string assinatura = std::string(k.versao) == "1.01" ? "<Signature/>" : "";
    EXPECT_EQ(r.ArquivoEnvio,
              "<pedidoLoteNFSe versao=\"1.0\">" + std::string(kCNPJ) + k.selecao + assinatura + "</pedidoLoteNFSe>");
  }
  // A query by period takes the same request.
  CenaInfisc c(Opcoes("1.01"));
  // A period has no numbers, so this must match the row with dates only: two empty number elements
  // followed by the two dates.
  c.s.c.ConsultarNFSePorPeriodo(d1, d2);
  EXPECT_EQ(c.s.c.WebService().ConsultaNFSe().ArquivoEnvio,
            "<pedidoLoteNFSe versao=\"1.0\">" + std::string(kCNPJ) +
                "<notaInicial></notaInicial><notaFinal></notaFinal><emissaoInicial>2024-03-01</emissaoInicial>"
                "<emissaoFinal>2024-03-31</emissaoFinal><Signature/></pedidoLoteNFSe>");
  EXPECT_EQ(CorpoSoap(c.s.Ultima().Body).rfind("<obterLoteNotaFiscalRequest>", 0), 0u);
}

TEST(InfiscProprio, RequestChecksSendNothing) {
  CenaInfisc c;
  Cenario& s = c.s;
  // The protocol does not replace the lot number: the query is refused although "PROT" is given.
  s.c.ConsultarLoteRps("PROT", "");
  EXPECT_EQ(Itens(s.c.WebService().ConsultaLoteRps().Erros()),
            (std::vector<Item>{{"X111", "Número do Lote não informado."}}));
  // A blank is treated like an empty key.
  s.c.ConsultarNFSePorChave(" ");
  EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSe().Erros()),
            (std::vector<Item>{{"X118", "Chave da NFSe não informada."}}));
  Cancelar(s, "", "2");
  EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()),
            (std::vector<Item>{{"X118", "Chave da NFSe não informada."}}));
  Cancelar(s, "4311", "");
  EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()),
            (std::vector<Item>{{"X109", "Código de Cancelamento não informado."}}));
  EXPECT_FALSE(s.c.WebService().CancelaNFSe().Sucesso);
  // Nothing is given here, neither lot number nor invoice. The problems are collected in one
  // answer, so the caller sees three codes at once and not just the first.
  s.c.Emitir("", meLoteAssincrono, false);
  EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), (std::vector<std::string>{"X111", "X002", "X005"}));
  // Checked once at the end for the whole test: none of the refused calls above may have reached
  // the transport.
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(InfiscProprio, ValuesPutIntoRequestsAreEscaped) {
  CenaInfisc c(Opcoes("1.01"));
  Cenario& s = c.s;
  s.c.ConsultarLoteRps("", "5<6&7");
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedidoStatusLote", "cLote"}), "5<6&7");
  s.c.ConsultarNFSePorChave("K\"&<x>");
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedidoNFSe", "chvAcessoNFS-e"}), "K\"&<x>");
  // The worst value for an element is its own closing tag: put in raw, it would end notaInicial
  // after the "1". TextoEm gives back the decoded text, so the value must return exactly as it was
  // passed.
  ConsultarFaixa(s, "1</notaInicial>", "2&");
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedidoLoteNFSe", "notaInicial"}), "1</notaInicial>");
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedidoLoteNFSe", "notaFinal"}), "2&");
  Cancelar(s, "K&1", "<2>");
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedCancelaNFSe", "chvAcessoNFS-e"}), "K&1");
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedCancelaNFSe", "motivo"}), "<2>");
  // The signed request goes out as it was signed.
  EXPECT_NE(c.Corpo().find(s.c.WebService().CancelaNFSe().ArquivoEnvio), std::string::npos);
}

TEST(InfiscProprio, EmissionAnswersClassifyTheirOwnMessages) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros, alertas;
  };
  // The situation inside the answer decides where its messages go: 100 makes them alerts, while
  // another situation or none makes them errors. Success then follows from having no errors. A
  // message nested in another counts once with its inner text, and blank ones are dropped.
  const std::vector<Caso> casos = {
      {"authorised with a message", "<cLote>77</cLote><sit>100</sit>" + Motivos({"Lote recebido"}), {},
       {{"", "Lote recebido"}}},
      {"refused", "<cLote>77</cLote><sit>200</sit>" + Motivos({"CNPJ invalido"}), {{"", "CNPJ invalido"}}, {}},
      {"no situation", "<cLote>77</cLote>" + Motivos({"Falha"}), {{"", "Falha"}}, {}},
      {"message in a message, blank ones skipped",
       "<cLote>77</cLote><sit>200</sit><motivos><mot><mot>Interna</mot></mot><mot>  </mot><mot>Outra</mot></motivos>",
       {{"", "Interna"}, {"", "Outra"}}, {}},
      {"messages without their list", "<cLote>77</cLote><sit>100</sit><mot>Solta</mot>", {}, {{"", "Solta"}}},
  };
  // Whatever an earlier lot query of the same provider returned.
  for (const char* anterior : {"", "100", "200"}) {
    // Each pair gets a scene of its own, which makes three earlier states times five answers.
    // Wherever the two situations disagree, a provider that classified by the remembered one would
    // put the message into the wrong list.
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(k.nome) + " after lot query " + anterior);
      CenaInfisc c;
      Cenario& s = c.s;
      // Answers are taken in order; the last one stays.
      if (*anterior)
        s.Responder(Resposta("resultadoLote", "<NFS-e><sit>" + std::string(anterior) + "</sit>" + Motivos({"x"}) +
                                                  "</NFS-e>"));
      s.Responder(Resposta("confirmaLote", "<dhRecbto>2024-03-15 10:31:00</dhRecbto>" + k.conteudo));
      // The query has to run before the emission because the answers are handed out in the order
      // they were queued. The ASSERT makes sure the earlier situation really was stored; without
      // it the rows would prove nothing.
      if (*anterior) {
        s.c.ConsultarLoteRps("", "1");
        ASSERT_EQ(s.c.WebService().ConsultaLoteRps().Situacao, anterior);
      }
      c.Nota("12");
      s.c.Emitir("55", meLoteAssincrono, false);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_EQ(Itens(r.Alertas()), k.alertas);
      EXPECT_EQ(r.Sucesso, k.erros.empty());
      EXPECT_EQ(r.NumeroLote, "77");
      EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 31, 0));
    }
  }
}

TEST(InfiscProprio, EmissionAnswerErrors) {
  struct Caso {
    const char* nome;
    std::string corpo;
    std::vector<std::string> codigos;
    std::string lote;
  };
  // None of these answers brings a lot number, so the 55 that was sent has to remain. An answer
  // without content gives X201, and a text that is no XML gives X999.
  const std::vector<Caso> casos = {
      {"no lot number: the one sent stays", Resposta("confirmaLote", "<sit>100</sit>"), {}, "55"},
      {"answer with nothing but a declaration", "&lt;?xml version=\"1.0\"?&gt;", {"X201"}, "55"},
      {"empty HTTP answer", "", {"X201"}, "55"},
      {"not XML", "Servico indisponivel", {"X999"}, "55"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenaInfisc c;
    // An empty text stands for an empty HTTP answer.
    if (k.corpo.empty())
      c.s.http->Responder(200, "");
    else
      c.s.Responder(k.corpo);
    c.Nota("12");
    c.s.c.Emitir("55", meLoteAssincrono, false);
    EXPECT_EQ(CodigosErro(c.s.c.WebService().Emite()), k.codigos);
    EXPECT_EQ(c.s.c.WebService().Emite().NumeroLote, k.lote);
  }
}

TEST(InfiscProprio, AnswerCarriedEscapedWithDeclarationAndIndentation) {
  CenaInfisc c;
  // The answer document travels as text inside the response element, with its own declaration and
  // line breaks. The declaration must go once the text is decoded, because it may stand only at
  // the very start of a document, and the accented letters must survive the way through.
  c.s.Responder("<ns2:enviarLoteNotasResponse xmlns:ns2=\"" + std::string(kNS) + "\">" +
                EscaparTextoXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<confirmaLote>\n  <cLote>81</cLote>\n"
                                "  <sit>100</sit>\n  <motivos><mot>Acentuação ok</mot></motivos>\n</confirmaLote>") +
                "</ns2:enviarLoteNotasResponse>");
  c.Nota("12");
  c.s.c.Emitir("55", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = c.s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.NumeroLote, "81");
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"", "Acentuação ok"}}));
  // Finding the text at position 0 means that the document starts with it, so neither the wrapper
  // nor the declaration is left in front.
  EXPECT_EQ(r.ArquivoRetorno.Texto().rfind("<confirmaLote", 0), 0u) << r.ArquivoRetorno;
  // The carried document as sent: decoded once, its layout kept.
  EXPECT_NE(r.ArquivoRetorno.find(">\n  <cLote>81</cLote>"), std::string::npos) << r.ArquivoRetorno;
}

// A "<" the service writes as "&lt;" in a message is text, however the answer carries its
// document; an answer that is not well-formed only for an HTML reference is still read.
TEST(InfiscProprio, EscapedMarkupInMessagesStaysText) {
  const std::string conteudo = "<sit>100</sit><motivos><mot>Valor &lt;ISS&gt; &amp; taxa</mot></motivos>";
  struct Caso {
    const char* nome;
    std::string corpo;
    std::string mensagem;
  };
  // Decoding has to happen once for each layer. In the second row "&lt;ISS&gt;" is escaped again
  // for the journey: one decoding restores the document, and reading the element then gives
  // "<ISS>". One decoding too many would turn the text into a tag and lose it from the message.
  const std::vector<Caso> casos = {
      {"answer as elements", Resposta("confirmaLote", conteudo), "Valor <ISS> & taxa"},
      {"answer escaped once inside the response element",
       "<ns2:Resposta xmlns:ns2=\"" + std::string(kNS) + "\">" +
           EscaparTextoXml("<confirmaLote>" + conteudo + "</confirmaLote>") + "</ns2:Resposta>",
       "Valor <ISS> & taxa"},
      {"answer not well-formed for an HTML reference",
       Resposta("confirmaLote", "<sit>100</sit><motivos><mot>Emiss&atilde;o ok</mot></motivos>"), "Emissão ok"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenaInfisc c;
    c.s.Responder(k.corpo);
    c.Nota("12");
    c.s.c.Emitir("55", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = c.s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"", k.mensagem}}));
  }
}

TEST(InfiscProprio, LotQueryAnswers) {
  {
    CenaInfisc c;
    const size_t notas = 1;
    c.Nota("12");
    // The lot itself and its first invoice are authorised, while the second invoice is refused.
    // Each message has to follow the situation of its own NFS-e, so one becomes an alert and the
    // other an error, and that error is enough to deny success.
    c.s.Responder(Resposta("resultadoLote",
                           "<cLote>55</cLote><dhRecbto>2024-03-15 10:31:00</dhRecbto><sit>100</sit>"
                           "<NFS-e><chvAcessoNFSe>K1</chvAcessoNFSe><sit>100</sit>" +
                               Motivos({"Autorizada com ressalva"}) +
                               "</NFS-e><NFS-e><chvAcessoNFSe>K2</chvAcessoNFSe><sit>200</sit>" +
                               Motivos({"Rejeitada"}) + "</NFS-e>"));
    c.s.c.ConsultarLoteRps("", "55");
    const TNFSeConsultaLoteRpsResponse& r = c.s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"", "Autorizada com ressalva"}}));
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"", "Rejeitada"}}));
    ASSERT_EQ(r.Resumos().Count(), 2);
    EXPECT_EQ(r.Resumos().Items(0).ChaveDFe, "K1");
    EXPECT_EQ(r.Resumos().Items(0).Situacao, "100");
    EXPECT_EQ(r.Resumos().Items(1).ChaveDFe, "K2");
    EXPECT_EQ(r.Resumos().Items(1).Situacao, "200");
    // The response has one situation and one key for several invoices, and the last NFS-e read
    // sets them: the lot's own 100 gives way to 200 and K1 to K2. The summaries above keep the
    // values of each invoice.
    EXPECT_EQ(r.Situacao, "200");
    EXPECT_EQ(r.idNota, "K2");
    EXPECT_EQ(r.NumeroLote, "55");
    EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 15, 10, 31, 0));
    EXPECT_FALSE(r.Sucesso);
    // The lot query loads no invoice.
    EXPECT_EQ(static_cast<size_t>(c.s.c.NotasFiscais().Count()), notas);
  }
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros;
    int resumos;
  };
  // An answer without an invoice is an error even when its situation is 100. A refused lot reports
  // its own message first and then the general X203, so the reason is not hidden behind the
  // general text.
  const std::vector<Caso> casos = {
      {"NFSe in place of NFS-e", "<NFSe><chvAcessoNFSe>K1</chvAcessoNFSe><sit>100</sit></NFSe>", {}, 1},
      {"no NFS-e", "<sit>100</sit>", {{"X203", "Não foi retornado nenhuma NFSe."}}, 0},
      {"a refused lot says why", "<sit>300</sit>" + Motivos({"Lote com erro de schema"}),
       {{"", "Lote com erro de schema"}, {"X203", "Não foi retornado nenhuma NFSe."}}, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenaInfisc c;
    c.s.Responder(Resposta("resultadoLote", k.conteudo));
    c.s.c.ConsultarLoteRps("", "55");
    const TNFSeConsultaLoteRpsResponse& r = c.s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Resumos().Count(), k.resumos);
  }
}

TEST(InfiscProprio, NFSeQueryAnswersLoadTheInvoices) {
  // Both queries are run over the same documents, because they must read the answer the same way;
  // only the call and the name of the response element differ.
  for (bool porChave : {false, true}) {
    SCOPED_TRACE(porChave ? "key" : "range");
    CenaInfisc c(Opcoes("1.01"));
    Cenario& s = c.s;
    // Makes the component write the invoices it loads to disk, which the checks on NomeArq further
    // down rely on.
    s.c.Configuracoes().Arquivos().Salvar = true;
    // Has the same number as the first invoice of the answer but another customer name, so a merge
    // of the two would show in that name.
    TNFSe& enviada = c.Nota("12");
    enviada.Tomador.RazaoSocial = "Outro nome";
    // The answer's NFS-e as the writer makes them: 12 (also the number of the invoice
    // sent) and 14.
    auto documento = [&](const std::string& numero) {
      // The local invoice only has to live until the text is made: the writer holds a pointer to
      // it, and the result is returned as a string. GerarXml has to run before Document is asked
      // for its root.
      TNFSe n;
      PreencherBasica(n);
      n.Numero = numero;
      n.Tomador.RazaoSocial = "Cliente " + numero;
      auto w = TNFSeWClass::Criar<TNFSeW_Infisc101>(s.c.Provider());
      w->NFSe = &n;
      w->GerarXml();
      return w->Document().Root()->OuterXml();
    };
    const std::string elemento = porChave ? "resPedidoNFSe" : "resPedidoLoteNFSe";
    // The answer's NFS-e stand in the service namespace; the third lacks its infNFSe
    // and ends the reading.
    s.Responder("<" + elemento + " xmlns=\"" + kNS + "\"><sit>100</sit>" + Motivos({"Consulta efetuada"}) +
                documento("12") + documento("14") + "<NFS-e><outro/></NFS-e>" + documento("15") + "</" + elemento +
                ">");
    if (porChave)
      s.c.ConsultarNFSePorChave("K12");
    else
      ConsultarFaixa(s, "12", "15");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"", "Consulta efetuada"}}));
    // A query's NFS-e are invoices of their own: the one sent stays as it was.
    TNotasFiscais& notas = s.c.NotasFiscais();
    // One invoice sent plus two loaded. Number 15 stands after the NFS-e without data and must be
    // missing; a reader that skipped the bad entry and went on would give four.
    ASSERT_EQ(notas.Count(), 3);
    // Compares addresses, not contents: the first entry has to be the very object the test
    // created, still in its place.
    EXPECT_EQ(&notas.Items(0)->NFSe(), &enviada);
    EXPECT_EQ(enviada.Tomador.RazaoSocial, "Outro nome");
    TNotaFiscal* doze = notas.Items(1);
    TNotaFiscal* catorze = notas.Items(2);
    EXPECT_EQ(doze->NFSe().Numero, "12");
    EXPECT_EQ(catorze->NFSe().Numero, "14");
    EXPECT_EQ(doze->NFSe().Tomador.RazaoSocial, "Cliente 12");
    EXPECT_EQ(catorze->NFSe().Tomador.RazaoSocial, "Cliente 14");
    for (TNotaFiscal* n : {doze, catorze}) {
      EXPECT_TRUE(n->Confirmada);
      ASSERT_TRUE(std::filesystem::exists(n->NomeArq)) << n->NomeArq;
      // The saved NFS-e keeps the namespace it stood in.
      const std::string salvo = testsupport::ReadFile(n->NomeArq);
      // Inside the answer the namespace is inherited from the response element. A file holding the
      // NFS-e alone has no such parent, so the declaration must be on its own root, or the
      // elements would fall out of the namespace.
      EXPECT_NE(salvo.find(std::string("<NFS-e xmlns=\"") + kNS + "\""), std::string::npos) << salvo;
    }
  }

  struct Caso {
    const char* nome;
    std::string corpo;
    std::vector<std::string> codigos;
  };
  // The empty code belongs to the service's own message, which comes without one, and X203 is
  // added after it. An NFS-e whose infNFSe is empty does not count as missing: nothing is loaded,
  // but no error is raised either.
  const std::vector<Caso> casos = {
      {"no NFS-e", "<resPedidoLoteNFSe><sit>200</sit>" + Motivos({"Nenhuma nota"}) + "</resPedidoLoteNFSe>",
       {"", "X203"}},
      {"first NFS-e without identification: nothing read, no error",
       "<resPedidoLoteNFSe><sit>100</sit><NFS-e><infNFSe/></NFS-e></resPedidoLoteNFSe>", {}},
      {"nothing but a declaration", "&lt;?xml version=\"1.0\"?&gt;", {"X201"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenaInfisc c;
    c.s.Responder(k.corpo);
    ConsultarFaixa(c.s, "1", "2");
    EXPECT_EQ(CodigosErro(c.s.c.WebService().ConsultaNFSe()), k.codigos);
    EXPECT_EQ(c.s.c.NotasFiscais().Count(), 0);
  }
}

TEST(InfiscProprio, CancellationAnswers) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    bool sucesso;
    std::vector<Item> erros, alertas;
    std::string desc;
  };
  // Situation 100 confirms the cancellation, and a message that comes with it is just a remark.
  // With another situation the message becomes the error, and when there is none a text naming the
  // situation takes its place, so a refusal is never silent. An answer with neither gives X209.
  const std::vector<Caso> casos = {
      {"cancelled", "<dhRecbto>2024-03-16 09:00:00</dhRecbto><nProt>P9</nProt><sit>100</sit>", true, {}, {},
       "NFS-e Cancelada"},
      {"cancelled with a remark", "<sit>100</sit>" + Motivos({"Cancelada fora do prazo"}), true, {},
       {{"", "Cancelada fora do prazo"}}, "NFS-e Cancelada"},
      {"refused with a reason", "<sit>200</sit>" + Motivos({"Nota ja cancelada"}), false,
       {{"", "Nota ja cancelada"}}, {}, ""},
      {"refused without a reason", "<nProt>P9</nProt><sit>300</sit>", false,
       {{"", "Cancelamento não confirmado pelo provedor (situação 300)."}}, {}, ""},
      {"neither situation nor message", "<nProt>P9</nProt>", false,
       {{"X209", "Retorno do Cancelamento não encontrado."}}, {}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenaInfisc c;
    c.s.Responder(Resposta("resCancelaNFSe", k.conteudo));
    Cancelar(c.s, "4311", "2");
    const TNFSeCancelaNFSeResponse& r = c.s.c.WebService().CancelaNFSe();
    EXPECT_EQ(r.Sucesso, k.sucesso);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(Itens(r.Alertas()), k.alertas);
    EXPECT_EQ(r.DescSituacao, k.desc);
    // Picks out the first row, the successful one without a remark: it is the only one that states
    // both protocol and date.
    if (k.sucesso && k.alertas.empty()) {
      EXPECT_EQ(r.Protocolo, "P9");
      EXPECT_EQ(r.DataCanc, EncodeDateTime(2024, 3, 16, 9, 0, 0));
    }
  }
}

TEST(InfiscProprio, LotIsQueriedByTheNumberTheServiceGaveAfterTheEmission) {
  CenaInfisc c;
  Cenario& s = c.s;
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  std::vector<uint32_t> esperas;
  // Takes the place of the real waiting, so the test does not pause and can count how often the
  // component meant to.
  s.c.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
  // The service gives the lot the number 77 although 55 was sent. The query that follows has to
  // ask for 77.
  s.Responder(Resposta("confirmaLote", "<cLote>77</cLote><sit>100</sit>"));
  s.Responder(Resposta("resultadoLote", "<NFS-e><chvAcessoNFSe>K1</chvAcessoNFSe><sit>100</sit></NFS-e>"));
  c.Nota("12");
  s.c.Emitir("55", meAutomatico, false);
  // One request for the emission and one for the query. More would mean that the lot was asked for
  // again although the first answer was already complete.
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  EXPECT_EQ(TextoEm(c.Corpo(), {"pedidoStatusLote", "cLote"}), "77");
  EXPECT_EQ(esperas.size(), 1u);
  EXPECT_TRUE(s.c.WebService().ConsultaLoteRps().Sucesso);
  EXPECT_EQ(s.c.WebService().ConsultaLoteRps().idNota, "K1");
}

TEST(InfiscProprio, OperationsNotOffered) {
  CenaInfisc c;
  Cenario& s = c.s;
  // A missing operation is reported in two ways. The calls by RPS and by situation raise an
  // exception, while the generic query and the synchronous emission return normally and put the
  // error into their response. A caller has to be ready for both.
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { s.c.ConsultarNFSePorRps("10", "A", "1"); }),
            "Serviço Consultar NFSe Por RPS não implementado para este provedor.");
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { s.c.ConsultarSituacao("1"); }),
            "Serviço Consultar Situação não implementado para este provedor.");
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorCodigoVerificacao;
  s.c.ConsultarNFSeGenerico(inf);
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{"X001"});
  c.Nota("12");
  s.c.Emitir("1", meLoteSincrono, false);
  EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()),
            (std::vector<Item>{
                {"X999", "Serviço Recepcionar Síncrono não implementado para este provedor."}}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(InfiscProprio, MissingAddressNamespaceOrSchemaStopsWithAClearError) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    OpcoesCenario o = Opcoes("1.00", producao);
    // Leaves the scene without service addresses, so the query has nowhere to go. The message has
    // to name the environment in use and the operation.
    o.ComEnderecos = false;
    CenaInfisc semEndereco(o);
    semEndereco.s.c.ConsultarLoteRps("", "1");
    EXPECT_EQ(Itens(semEndereco.s.c.WebService().ConsultaLoteRps().Erros()),
              std::vector<Item>{FaltaEndereco("Infisc", producao, "ConsultarLote")});

    // The addresses are there but the namespace lines are not. The key reported depends on the
    // environment: ProNameSpace in production and HomNameSpace otherwise.
    CenaInfisc semNameSpace(Opcoes("1.00", producao), false);
    semNameSpace.s.c.ConsultarLoteRps("", "1");
    EXPECT_EQ(Itens(semNameSpace.s.c.WebService().ConsultaLoteRps().Erros()),
              std::vector<Item>{FaltaChave("Infisc", producao ? "ProNameSpace" : "HomNameSpace")});
    EXPECT_TRUE(semEndereco.s.http->Requisicoes().empty());
    EXPECT_TRUE(semNameSpace.s.http->Requisicoes().empty());
  }
  // The layout's schema is not shipped: with validation on, the core names the file.
  CenaInfisc c;
  // The scene had switched validation off, so it is turned on again to reach the schema step. The
  // error must name the file, so that the user knows what to supply.
  c.s.c.Provider()->ConfigSchemas().Validar = true;
  c.s.c.ConsultarLoteRps("", "1");
  const TNFSeEventoCollection& erros = c.s.c.WebService().ConsultaLoteRps().Erros();
  ASSERT_EQ(erros.Count(), 1);
  EXPECT_EQ(erros.Items(0).Codigo, "X800");
  EXPECT_NE(erros.Items(0).Descricao.find("nfse.xsd"), std::string::npos) << erros.Items(0).Descricao;
  EXPECT_TRUE(c.s.http->Requisicoes().empty());
}

TEST(InfiscProprio, EmbeddedCatalogue) {
  // The catalogue embedded in the program, not the lines that CenaInfisc makes up for its test
  // municipality.
  auto cat = TCatalogoNFSe::Obter(FindResource(kCatalogoNFSeResourceName));
  struct Caso {
    int codigo;
    TVersaoNFSe versao;
    std::string producao;
  };
  // An empty address is an expected value too: the municipality is listed with provider and
  // version, but the catalogue has no production address for it.
  const std::vector<Caso> casos = {
      {4305108, ve101, "https://nfse.caxias.rs.gov.br/portal/Servicos"},
      {4303905, ve101, "https://nfse.campobom.rs.gov.br/portal/Servicos"},
      {4304804, ve101, ""},
      {4307906, ve101, ""},
      {4308607, ve101, "https://nfse.garibaldi.rs.gov.br/portal/Servicos"},
      {4304606, ve203, ""},
      {4318002, ve203, ""},
      {4320008, ve203, "https://sapucaia.infisc.com.br/portal/Servicos"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    const std::string sec = std::to_string(k.codigo);
    EXPECT_EQ(cat->ReadString(sec, "Provedor"), "Infisc");
    EXPECT_EQ(cat->ReadString(sec, "Versao"), k.versao == ve101 ? "1.01" : "2.03");
    // A new component for each municipality, so nothing from the previous row can be left in its
    // configuration. The entry is checked twice, as raw text in the catalogue and through the
    // provider that SetCodigoMunicipio selects from it.
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(c.Provider(), nullptr);
    EXPECT_EQ(c.Provider()->ConfigGeral().Versao, k.versao);
    EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().Recepcionar, k.producao);
    if (k.versao == ve101) {
      EXPECT_NE(dynamic_cast<TVexaNFSeProviderInfisc101*>(c.Provider().get()), nullptr);
      EXPECT_EQ(c.Provider()->ConfigMsgDados().LoteRps().xmlns, kNS);
    } else {
      // The ABRASF variant takes the kit's service namespace, not the catalogue's.
      EXPECT_NE(dynamic_cast<TVexaNFSeProviderInfisc203*>(c.Provider().get()), nullptr);
      EXPECT_EQ(c.Provider()->ConfigMsgDados().LoteRps().xmlns, CNameSpaceWebServiceABRASF);
    }
  }
  // Santiago: no source names its provider.
  EXPECT_EQ(cat->ReadString("4317400", "Provedor"), "");
}

TEST(InfiscProprio, SignedLotAndCancellationPassXmlsec1) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Opcoes("1.01");
  // Signs with a real certificate. The marking signer of the other tests only leaves an empty
  // Signature element, which xmlsec1 could not verify.
  o.CertificadoReal = true;
  CenaInfisc c(o);
  Cenario& s = c.s;
  // The last queued answer stays in use, so it serves the cancellation as well. Its content is of
  // no interest here, because the test looks only at what was sent.
  s.Responder(Resposta("confirmaLote", "<sit>200</sit>"));
  // Characters that need escaping are put inside the signed part on purpose: if they were written
  // differently after signing, the digest would no longer match.
  c.Nota("12").Tomador.RazaoSocial = "Ana & Bia <Beleza>";
  c.Nota("13");
  s.c.Emitir("55", meLoteAssincrono, false);
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  // Corpo gives the last request, so the lot has to be copied before the cancellation is sent.
  const std::string corpoLote = c.Corpo();
  Cancelar(s, "K&1", "2");
  const std::string cancelamento = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  const std::string corpoCancelamento = c.Corpo();

  struct Caso {
    const char* nome;
    std::string xml, corpo, raiz;
  };
  for (const Caso& k : {Caso{"lote", lote, corpoLote, "<envioLote versao=\"1.0\">"},
                        Caso{"cancelamento", cancelamento, corpoCancelamento, "<pedCancelaNFSe versao=\"1.0\">"}}) {
    SCOPED_TRACE(k.nome);
    // One signature over the whole document, sent as signed.
    EXPECT_EQ(k.xml.rfind(k.raiz, 0), 0u) << k.xml;
    // The first and the last closing tag are at the same place, so there is no second signature.
    // The search for the Reference on the next line rules out that there is none at all.
    EXPECT_EQ(k.xml.find("</Signature>"), k.xml.rfind("</Signature>"));
    EXPECT_NE(k.xml.find("<Reference URI=\"\">"), std::string::npos) << k.xml;
    EXPECT_NE(k.corpo.find(k.xml), std::string::npos);
    const std::string arquivo = (s.dir / (std::string(k.nome) + ".xml")).string();
    testsupport::WriteFile(arquivo, k.xml);
    std::string out;
    // The option --insecure makes xmlsec1 skip the check of the certificate chain, which a test
    // certificate would not pass; digest and signature are still verified. Error output is merged
    // into out, so a failure shows the reason together with the document.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure '" + arquivo + "' 2>&1", &out), 0)
        << out << "\n" << k.xml;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

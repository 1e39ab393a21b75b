// The Infisc ABRASF 2.01 and 2.03 variants over the recording transport: every
// operation in both environments with header and message as XML, the writers' rules
// (namespace, rates, country, identifier) checked against the official schemas and
// read back, what each version signs and requires, the answer repairs, and the signed
// 2.03 RPS and lot checked by xmlsec1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "Infisc.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderABRASFv2.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Serves both as the envelope's default namespace and as the one 2.03 puts on its messages, so a
// single value drives the expected requests and the simulated answers.
const std::string kNSServico = CNameSpaceWebServiceABRASF;

// Sets only the provider, the version and the environment; the other options keep the defaults of
// OpcoesCenario. Production is the default, so only the test of both environments passes the
// second argument.
OpcoesCenario Infisc(const std::string& Versao, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Infisc";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

// The operation element of each client operation and the answer element inside it.
struct LinhaInfisc {
  TMetodo Metodo;
  std::string Operacao, Resposta;
};
// Looks the method up in a static table, so the returned reference stays valid for the whole run.
// The names are listed rather than derived because they don't follow one pattern:
// ConsultarNfsePorRps answers with ConsultarNfseRpsResposta, without the "Por".
const LinhaInfisc& Linha(TMetodo m) {
  static const std::vector<LinhaInfisc> t = {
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
  for (const LinhaInfisc& l : t)
    if (l.Metodo == m) return l;
  // An operation added to the shared list but not to this table ends its test here, instead of
  // being compared with the names of another operation.
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the operation's response element around the ABRASF document.
std::string RespostaInfisc(const LinhaInfisc& l, const std::string& abrasf) {
  return "<" + l.Operacao + "Response xmlns=\"" + kNSServico + "\">" + abrasf + "</" + l.Operacao + "Response>";
}

// The provider's configured header and the header inside the envelope are both compared with this
// text character by character, so attribute order counts: in 2.03 versao comes before xmlns, and
// 2.01 has no xmlns at all.
std::string Cabecalho(const std::string& Versao) {
  return Versao == "2.01" ? "<cabecalho versao=\"2.01\"><versaoDados>2.01</versaoDados></cabecalho>"
                          : "<cabecalho versao=\"2.03\" xmlns=\"" + kNSServico +
                                "\"><versaoDados>2.03</versaoDados></cabecalho>";
}

// Cancels NFS-e 7 with code 1. The series is the only thing that varies: an empty one is how a
// test leaves it out.
void Cancelar(Cenario& s, const std::string& Serie) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.SerieNFSe = Serie;
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

// The schema's namespace in place of the service's, on the RPS or around it.
std::string NoNameSpaceDoEsquema(const std::string& Rps) {
  // Makes an RPS fit for validation against the ABRASF schema by wrapping it in GerarNfseEnvio.
  // The XML declaration goes first, since it may not stand inside another element.
  const std::string esquema = NameSpaceABRASFv2;
  const std::string semDeclaracao = RemoverDeclaracaoXML(Rps);
  // A 2.03 RPS has its own xmlns, which would override the wrapper's, so it is replaced. A 2.01
  // RPS declares none and simply inherits the wrapper's namespace.
  if (semDeclaracao.find("xmlns=\"" + kNSServico + "\"") != std::string::npos)
    return "<GerarNfseEnvio xmlns=\"" + esquema + "\">" +
           FastStringReplace(semDeclaracao, "xmlns=\"" + kNSServico + "\"", "xmlns=\"" + esquema + "\"",
                             rfReplaceAll) +
           "</GerarNfseEnvio>";
  return "<GerarNfseEnvio xmlns=\"" + esquema + "\">" + semDeclaracao + "</GerarNfseEnvio>";
}

}  // namespace

// Runs every listed operation in the four combinations of version and environment. Each one is
// answered with error E160, so the request sent and the reading of the answer are checked in the
// same pass.
TEST(InfiscABRASF, EveryOperationInBothEnvironments) {
  for (const std::string versao : {"2.01", "2.03"}) {
    const bool v203 = versao == "2.03";
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        SCOPED_TRACE(versao + " " + op.Nome + (producao ? " producao" : " homologacao"));
        // A new scenario for each operation keeps the recorded requests apart; the count of
        // exactly one below depends on it.
        Cenario s(Infisc(versao, producao));
        const LinhaInfisc& l = Linha(op.Metodo);
        // The answer has to be queued before the operation runs, because the call sends its
        // request and reads the answer at once.
        s.Responder(RespostaInfisc(l, RespostaComErro(l.Resposta, "E160", "Teste")));
        // 2.03 cancels (and substitutes) only with the series.
        if (v203 && op.Metodo == tmCancelarNFSe) {
          Cancelar(s, "A");
        } else if (v203 && op.Metodo == tmSubstituirNFSe) {
          // This branch bypasses op.Executar, so the invoice that replaces number 7 has to be
          // added here before the call.
          s.NovaNota();
          s.c.SubstituirNFSe("7", "A", "1", "Erro de digitacao", "1", "");
        } else {
          op.Executar(s);
        }
        // Has to stop the test on failure: Ultima() below reads a recorded request. The error
        // count in the message hints at a refusal before sending.
        ASSERT_EQ(s.http->Requisicoes().size(), 1u) << CodigosErro(op.Resposta(s)).size();

        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        // An empty value alone would not tell an empty header from an absent one, so presence is
        // checked first.
        EXPECT_TRUE(req.HasHeader("SOAPAction"));
        EXPECT_EQ(req.Header("SOAPAction"), "");
        // The default namespace on the envelope is what places the unprefixed operation element in
        // the service's namespace.
        EXPECT_EQ(InicioEnvelope(req.Body), std::string("<soapenv:Envelope xmlns:soapenv=\"") + CSoap11EnvelopeNS +
                                                "\" xmlns=\"" + kNSServico + "\">");
        const std::string corpo = CorpoSoap(req.Body);
        // Header and message are expected as nested XML, neither escaped nor in CDATA. In 2.03 the
        // message's root repeats the namespace; in 2.01 it opens with a bare tag.
        const std::string inicio = "<" + l.Operacao + "><nfseCabecMsg>" + Cabecalho(versao) +
                                   "</nfseCabecMsg><nfseDadosMsg><" + op.Envio +
                                   (v203 ? " xmlns=\"" + kNSServico + "\">" : std::string(">"));
        // Only the start and the end are compared as text, because what lies between them differs
        // from one operation to another.
        EXPECT_EQ(corpo.substr(0, inicio.size()), inicio);
        const std::string fim = "</" + std::string(op.Envio) + "></nfseDadosMsg></" + l.Operacao + ">";
        // Guards the subtraction on the next line: with a body shorter than fim the unsigned
        // result would wrap round and substr would throw.
        ASSERT_GE(corpo.size(), fim.size());
        EXPECT_EQ(corpo.substr(corpo.size() - fim.size()), fim);
        // 2.01 messages declare no namespace of their own.
        if (!v203) {
          EXPECT_EQ(corpo.find("xmlns"), std::string::npos) << corpo;
        }

        // The code has travelled through the response wrapper and the operation's answer element,
        // so finding it proves both were unwrapped. Only the first error is compared; further ones
        // are allowed.
        const std::vector<std::string> erros = CodigosErro(op.Resposta(s));
        ASSERT_FALSE(erros.empty());
        EXPECT_EQ(erros.front(), "E160");
      }
    }
  }
}

// Pins the settings behind the behaviour seen in the other tests, so a changed default shows up
// here by name and not only as a different message.
TEST(InfiscABRASF, ConfigurationOfBothVersions) {
  for (const std::string versao : {"2.01", "2.03"}) {
    SCOPED_TRACE(versao);
    const bool v203 = versao == "2.03";
    Cenario s(Infisc(versao));
    IVexaNFSeXProvider& p = *s.c.Provider();
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteSincrono);
    EXPECT_EQ(p.ConfigGeral().Identificador, "Id");
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, versao);
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, versao);
    // An empty xmlns is what leaves the 2.01 messages without a namespace declaration.
    EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, v203 ? kNSServico : "");
    EXPECT_EQ(p.ConfigMsgDados().CancelarNFSe().xmlns, v203 ? kNSServico : "");
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, Cabecalho(versao));
    // The flags are joined in one condition, so a failure says that one of them is off but not
    // which.
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_TRUE(a.Rps && a.LoteRps && a.ConsultarLote && a.ConsultarNFSeRps && a.ConsultarNFSePorFaixa &&
                a.ConsultarNFSeServicoPrestado && a.ConsultarNFSeServicoTomado && a.CancelarNFSe);
    // Signing a lone RPS is a separate setting from signing those of a lot: 2.01 has Rps on and
    // RpsGerarNFSe off, and so sends a single emission unsigned.
    EXPECT_EQ(a.RpsGerarNFSe, v203);
    EXPECT_FALSE(a.SubstituirNFSe);
    EXPECT_TRUE(a.IncluirURI);
    // With this on, a cancellation without a series is refused with X112 before anything is sent.
    EXPECT_EQ(p.ConfigGeral().CancPreencherSerieNfse, v203);
    // With this on, a range from 5 to 5 still writes NumeroNfseFinal; with it off, the final
    // number is left out.
    EXPECT_EQ(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal, v203);
  }
}

// Writes the same invoice with both versions and compares the places where their rules differ,
// once with a municipality in the country and once with the code used for a taker abroad.
TEST(InfiscABRASF, WriterRulesOfEachVersion) {
  struct Caso {
    const char* nome;
    std::string municipio;
  };
  for (const Caso& k : {Caso{"national taker", "9999901"}, Caso{"foreign taker", "9999999"}}) {
    SCOPED_TRACE(k.nome);
    // Both scenarios live until the end of the pass, because notas keeps pointers to invoices that
    // belong to them.
    Cenario s201(Infisc("2.01")), s203(Infisc("2.03"));
    TNotaFiscal* notas[2] = {};
    for (Cenario* s : {&s201, &s203}) {
      TNFSe& n = s->NovaNota("0012");
      n.Tomador.Endereco.CodigoMunicipio = k.municipio;
      // The country is set even for the national taker, since the writers are expected to put out
      // CodigoPais in both cases.
      n.Tomador.Endereco.CodigoPais = 1058;
      // Index 0 holds the 2.01 invoice and index 1 the 2.03 one; the checks below rely on that
      // order.
      notas[s == &s201 ? 0 : 1] = s->c.NotasFiscais().Items(0);
    }
    const std::string x201 = notas[0]->GerarXML();
    const std::string x203 = notas[1]->GerarXML();
    // The namespace of Rps.
    EXPECT_NE(x201.find("<Rps><InfDeclaracaoPrestacaoServico"), std::string::npos) << x201;
    // The search covers the whole document, so a declaration on an inner element would fail as
    // well.
    EXPECT_EQ(x201.find("xmlns"), std::string::npos) << x201;
    EXPECT_NE(x203.find("<Rps xmlns=\"" + kNSServico + "\"><InfDeclaracaoPrestacaoServico"), std::string::npos)
        << x203;
    // Rates: four decimals in 2.01, two in 2.03.
    EXPECT_NE(x201.find("<Aliquota>5.0000</Aliquota>"), std::string::npos) << x201;
    // The same rate of 5 gives "5.0000" in 2.01 and "5.00" here.
    EXPECT_NE(x203.find("<Aliquota>5.00</Aliquota>"), std::string::npos) << x203;
    // The taker's country always.
    for (const std::string* x : {&x201, &x203})
      EXPECT_NE(x->find("<Uf>SP</Uf><CodigoPais>1058</CodigoPais>"), std::string::npos) << *x;
    // 2.01 names the RPS "rps" + number as given + series, not as an attribute.
    EXPECT_EQ(notas[0]->NFSe().InfID.ID, "rps0012A");
    EXPECT_EQ(x201.find("<Rps Id="), std::string::npos);
    // The declaration has an identifier of its own, "Dec_" + number + series, independent of the
    // RPS one. The number "0012" keeps its leading zeros in both.
    EXPECT_NE(x201.find("<InfDeclaracaoPrestacaoServico Id=\"Dec_0012A\">"), std::string::npos) << x201;
    // In 2.03 the prefix is "Rps_", with a capital and an underscore, which gives "Rps_0012A"
    // where 2.01 gives "rps0012A".
    EXPECT_EQ(notas[1]->NFSe().InfID.ID, "Rps_0012A");
  }
  // A family's rate format stands whatever the catalogue says for 2.03.
  OpcoesCenario o = Infisc("2.03");
  // The parameter asks for four decimals; the check below still expects two, so it must have no
  // effect on this version.
  o.Params = "Aliquota4Casas";
  Cenario s(o);
  s.NovaNota("1");
  EXPECT_NE(s.c.NotasFiscais().Items(0)->GerarXML().find("<Aliquota>5.00</Aliquota>"), std::string::npos);
}

TEST(InfiscABRASF, RpsFollowTheOfficialSchemaAndReadBack) {
  for (const std::string versao : {"2.01", "2.03"}) {
    SCOPED_TRACE(versao);
    Cenario s(Infisc(versao));
    TNFSe& n = s.NovaNota("15");
    n.Tomador.Endereco.CodigoPais = 1058;
    // ISS amount, CNAE and country are filled in so that these elements too go through the schema
    // and the round trips.
    n.Servico.Valores.ValorIss = 5;
    n.Servico.CodigoCnae = "9602501";
    // Used again after New() has added two more invoices, so it relies on the collection not
    // moving its items as it grows.
    TNotaFiscal& original = *s.c.NotasFiscais().Items(0);
    const std::string xml = original.GerarXML();
    // The services put the layout in their own namespace (or none); its content is the
    // layout's.
    if (const auto xsd = testsupport::SharedFile(versao == "2.01" ? "schemas/abrasf_v2.01/nfse_v2-01.xsd"
                                                                  : "schemas/abrasf_v2.03/nfse_v2-03.xsd");
        !xsd.empty()) {
      // Validation runs only when the schema file is found; without it the round trips below are
      // still checked.
      testsupport::WriteFile(s.dir / "m.xml", NoNameSpaceDoEsquema(xml));
      std::string out;
      EXPECT_EQ(testsupport::ValidarComoXmllint(xsd, s.dir / "m.xml", &out), 0) << out << "\n" << xml;
    }
    // Written, read and written again: the same document, and the same INI text.
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    // Reading must succeed before the comparison means anything, so a failure ends the test here.
    ASSERT_TRUE(lida.LerXML(xml));
    // The comparison is textual, so element order, number formats and identifiers must all come
    // back unchanged.
    EXPECT_EQ(lida.GerarXML(), xml);
    const std::string ini = original.GerarNFSeIni();
    TNotaFiscal& daIni = *s.c.NotasFiscais().New();
    ASSERT_TRUE(daIni.LerArqIni(ini));
    EXPECT_EQ(daIni.GerarNFSeIni(), ini);
    // The invoice rebuilt from the INI text must give the first XML too, which shows the INI drops
    // nothing that the XML carries.
    EXPECT_EQ(daIni.GerarXML(), xml);
  }
}

// Three independent blocks, each with its own scenario: what gets signed, cancellation without a
// series, and a range of a single number.
TEST(InfiscABRASF, WhatEachVersionSignsAndRequires) {
  for (const std::string versao : {"2.01", "2.03"}) {
    SCOPED_TRACE(versao);
    const bool v203 = versao == "2.03";
    {
      // A single emission: only 2.03 signs its RPS.
      Cenario s(Infisc(versao));
      s.NovaNota("1");
      s.c.Emitir("1", meUnitario, false);
      // Each entry reads "root of the document|signed element", in the order in which the
      // signatures were made.
      EXPECT_EQ(s.Assinados, v203 ? std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico"}
                                  : std::vector<std::string>{});
      // A lot: every RPS and the lot.
      s.Assinados.clear();
      // The first invoice is still in the scenario, so this lot has two RPS, and both are signed
      // again.
      s.NovaNota("2");
      s.c.Emitir("2", meLoteSincrono, false);
      // The order matters: the lot's signature covers the RPS inside it, so signing one of them
      // afterwards would break the lot's digest.
      EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico",
                                                       "Rps|InfDeclaracaoPrestacaoServico",
                                                       "EnviarLoteRpsSincronoEnvio|LoteRps"}));
    }
    {
      // Cancellation without the NFS-e series.
      Cenario s(Infisc(versao));
      Cancelar(s, "");
      const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
      if (v203) {
        // The refusal happens before transmission: the error is recorded and the transport has
        // seen no request.
        EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X112"});
        EXPECT_EQ(r.Erros().Items(0).Descricao, "Série da NFSe não informada.");
        EXPECT_TRUE(s.http->Requisicoes().empty());
        // The same scenario then cancels with a series, which shows that the earlier refusal does
        // not block a later call.
        Cancelar(s, "A");
        EXPECT_NE(s.c.WebService().CancelaNFSe().ArquivoEnvio.find("<Serie>A</Serie>"), std::string::npos);
      } else {
        // 2.01 sends the same cancellation, and its message simply has no Serie element.
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        EXPECT_EQ(r.ArquivoEnvio.find("<Serie>"), std::string::npos) << r.ArquivoEnvio;
      }
    }
    {
      // A range of one number: 2.03 always sends the final number.
      Cenario s(Infisc(versao));
      s.c.ConsultarNFSePorFaixa("5", "5");
      const std::string& envio = s.c.WebService().ConsultaNFSe().ArquivoEnvio;
      EXPECT_NE(envio.find("<NumeroNfseInicial>5</NumeroNfseInicial>"), std::string::npos) << envio;
      // Comparing the search result with v203 checks both directions: the element must be there in
      // 2.03 and must be missing in 2.01.
      EXPECT_EQ(envio.find("<NumeroNfseFinal>5</NumeroNfseFinal>") != std::string::npos, v203) << envio;
    }
  }
}

// Feeds answers that are escaped, badly closed or contain a quoted tag, and expects the service's
// own message to be read from each of them in both versions.
TEST(InfiscABRASF, AnswerRepairs) {
  const std::string erro = "<ListaMensagemRetorno><MensagemRetorno><Codigo>E2</Codigo><Mensagem>Falha</Mensagem>"
                           "</MensagemRetorno></ListaMensagemRetorno>";
  struct Caso {
    const char* nome;
    // The call and the place of its result are separate functions, because lot and invoice queries
    // keep their answers in different response objects.
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    std::string corpo;
    std::string descricao;
  };
  // A quoted tag escaped inside a well-formed answer comes back as "<Signature>". When the whole
  // document was escaped once, undoing that turns the quoted tag into an element that is never
  // closed, so it is mended to "[Signature]". In the two answers left open, the closing tag was
  // written as a second opening tag.
  const std::vector<Caso> casos = {
      {"a quoted <Signature>) in a well-formed answer, read as sent", [](Cenario& s) { s.c.ConsultarLoteRps("P1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       "<ConsultarLoteRpsResponse><ConsultarLoteRpsResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E2"
       "</Codigo><Mensagem>Assinatura invalida (tag &lt;Signature&gt;)</Mensagem></MensagemRetorno>"
       "</ListaMensagemRetorno></ConsultarLoteRpsResposta></ConsultarLoteRpsResponse>",
       "Assinatura invalida (tag <Signature>)"},
      {"a quoted <Signature>) left unescaped inside an escaped document, mended",
       [](Cenario& s) { s.c.ConsultarLoteRps("P1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       "<ConsultarLoteRpsResponse>" +
           EscaparTextoXml("<ConsultarLoteRpsResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E2</Codigo>"
                           "<Mensagem>Assinatura invalida (tag <Signature>)</Mensagem></MensagemRetorno>"
                           "</ListaMensagemRetorno></ConsultarLoteRpsResposta>") +
           "</ConsultarLoteRpsResponse>",
       "Assinatura invalida (tag [Signature])"},
      {"range answer left open", [](Cenario& s) { s.c.ConsultarNFSePorFaixa("1", "2"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       "<ConsultarNfseFaixaResponse><ConsultarNfseFaixaResposta>" + erro +
           "<ConsultarNfseFaixaResposta></ConsultarNfseFaixaResponse>",
       "Falha"},
      {"services taken answer left open", [](Cenario& s) { s.c.ConsultarNFSeServicoTomadoPorNumero("7"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); },
       "<ConsultarNfseServicoTomadoResponse><ConsultarNfseServicoTomadoResposta>" + erro +
           "<ConsultarNfseServicoTomadoResposta></ConsultarNfseServicoTomadoResponse>",
       "Falha"},
      {"escaped, with its declaration and line breaks", [](Cenario& s) { s.c.ConsultarLoteRps("P1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       "<ConsultarLoteRpsResponse>" +
           EscaparTextoXml("<?xml version=\"1.0\"?>\r\n<ConsultarLoteRpsResposta>\r\n" + erro +
                           "\r\n</ConsultarLoteRpsResposta>") +
           "</ConsultarLoteRpsResponse>",
       "Falha"},
  };
  for (const std::string versao : {"2.01", "2.03"}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(versao + " " + k.nome);
      Cenario s(Infisc(versao));
      s.Responder(k.corpo);
      k.executar(s);
      const TNFSeWebserviceResponse& r = k.resposta(s);
      // The answer was read: its message comes first.
      ASSERT_FALSE(CodigosErro(r).empty());
      // The first message must be the service's E2, not an error about an answer that could not be
      // parsed.
      EXPECT_EQ(CodigosErro(r).front(), "E2") << r.Erros().Items(0).Descricao;
      EXPECT_EQ(r.Erros().Items(0).Descricao, k.descricao);
    }
  }
}

// Has the external xmlsec1 check real signatures over the 2.03 namespace. The test is skipped when
// the tool is missing.
TEST(InfiscABRASF, Signed203RpsAndLotPassXmlsec1) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Infisc("2.03");
  // The signatures need a real key here, since xmlsec1 recomputes the digests and the signature
  // value.
  o.CertificadoReal = true;
  Cenario s(o);
  // The characters &, < and > must be escaped alike when signing and when writing; a difference
  // would change the digest and fail the verification.
  s.NovaNota("1").Tomador.RazaoSocial = "Ana & Bia <Beleza>";
  s.NovaNota("2");
  s.c.Emitir("9", meLoteSincrono, false);
  const TNFSeEmiteResponse& e = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(e).size(), 1u) << e.ArquivoEnvio;  // the empty answer's error only
  // The lot's own signature is the last child of its root; each RPS keeps its own.
  struct Caso {
    std::string nome, xml, assinatura;
  };
  // In document order the lot holds the signature of the first RPS, that of the second and then
  // its own. So [2] picks the second RPS, while a Signature directly under the root is the lot's.
  const std::vector<Caso> casos = {{"rps", s.c.NotasFiscais().Items(0)->XmlRps, "/*/*[local-name()='Signature']"},
                                   {"lote", e.ArquivoEnvio, "/*/*[local-name()='Signature']"},
                                   {"rps do lote", e.ArquivoEnvio, "(//*[local-name()='Signature'])[2]"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // The Id attributes are registered for xmlsec1 under this namespace, so it must be present in
    // the document for them to be found.
    EXPECT_NE(k.xml.find("xmlns=\"" + kNSServico + "\""), std::string::npos) << k.xml;
    const std::string arquivo = (s.dir / "assinado.xml").string();
    testsupport::WriteFile(arquivo, k.xml);
    std::string out;
    // Without a DTD, xmlsec1 doesn't know that Id is an identifier and could not resolve the
    // signature's reference, hence the two --id-attr options. --insecure leaves out the check of
    // the certificate chain. The XPath contains single quotes and therefore stands in double ones.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure --id-attr:Id '" + kNSServico +
                                          ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" + kNSServico +
                                          ":LoteRps' --node-xpath \"" + k.assinatura + "\" '" + arquivo + "' 2>&1",
                                      &out),
              0)
        << out << "\n" << k.xml;
  }
  // The lot is sent as signed.
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find(RemoverDeclaracaoXML(e.ArquivoEnvio)), std::string::npos);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

// The Fisco family over the recording transport: SOAP 1.2 with the action in the
// content type, the service's address on the catalogue host for each environment, the
// lower-case operations carrying the message in CDATA without its ABRASF declarations
// (golden requests of the ten operations), the request validated in the ABRASF form,
// the data version whatever the catalogue says, the rate, the range query's final
// number, and the answers dated day/month/year.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Fisco.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kProducao = "https://producao.cidade.teste/wsnfseabrasf/ServicosNFSEAbrasf.asmx";
const std::string kHomologacao = "https://homologacao.cidade.teste/wsnfseabrasf/ServicosNFSEAbrasfHomologacao.asmx";

OpcoesCenario Fisco(bool Producao = true, const std::string& Versao = "2.03") {
  OpcoesCenario o;
  o.Provedor = "Fisco";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

TVexaNFSeProviderFisco203& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderFisco203&>(*s.c.Provider()); }

struct LinhaFisco {
  TMetodo Metodo;
  const char* Elemento;
  const char* Resposta;
  const char* Golden;
};
const std::vector<LinhaFisco> kLinhas = {
    {tmRecepcionar, "recepcionarLoteRps", "EnviarLoteRpsResposta", "fisco_lote.xml"},
    {tmRecepcionarSincrono, "recepcionarLoteRpsSincrono", "EnviarLoteRpsResposta", "fisco_lote_sincrono.xml"},
    {tmGerar, "gerarNfse", "GerarNfseResposta", "fisco_gerar.xml"},
    {tmConsultarLote, "consultarLoteRps", "ConsultarLoteRpsResposta", "fisco_consultar_lote.xml"},
    {tmConsultarNFSePorFaixa, "consultarNfsePorFaixa", "ConsultarNfseFaixaResposta", "fisco_consultar_faixa.xml"},
    {tmConsultarNFSePorRps, "consultarNfsePorRps", "ConsultarNfseRpsResposta", "fisco_consultar_rps.xml"},
    {tmConsultarNFSeServicoPrestado, "consultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
     "fisco_servico_prestado.xml"},
    {tmConsultarNFSeServicoTomado, "consultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
     "fisco_servico_tomado.xml"},
    {tmCancelarNFSe, "cancelarNfse", "CancelarNfseResposta", "fisco_cancelar.xml"},
    {tmSubstituirNFSe, "substituirNfse", "SubstituirNfseResposta", "fisco_substituir.xml"},
};

const LinhaFisco& Linha(TMetodo m) {
  for (const LinhaFisco& l : kLinhas)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The answer: element + "Response" holding element + "Result" with the ABRASF answer
// escaped.
std::string Resposta(const LinhaFisco& l, const std::string& Abrasf) {
  return "<" + std::string(l.Elemento) + "Response xmlns=\"" + kProducao + "\"><" + l.Elemento + "Result>" +
         EscaparTextoXml(Abrasf) + "</" + l.Elemento + "Result></" + l.Elemento + "Response>";
}

// The text of the request's nfse:xml, and whether it came as one CDATA section.
std::pair<std::string, bool> MensagemEnviada(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = body ? body->Childrens().Item(0) : nullptr;
  const TVexaXmlNode* xml = op ? op->Childrens().FindAnyNs("xml") : nullptr;
  if (xml == nullptr) return {"<ausente>", false};
  bool cdata = xml->Childrens().Count() == 1;
  for (const TVexaXmlNode* f : xml->Childrens()) cdata = cdata && f->NodeType() == ntCData;
  return {xml->Content(), cdata};
}

}  // namespace

TEST(Fisco, OneClassForEveryVersionWithItsSettings) {
  for (const char* versao : {"2.03", "2.00", "2.04", ""}) {
    SCOPED_TRACE(versao);
    Cenario s(Fisco(true, versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderFisco203*>(s.c.Provider().get()), nullptr);
    TVexaNFSeProviderFisco203& p = Provedor(s);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_FALSE(a.Rps || a.LoteRps || a.CancelarNFSe || a.RpsGerarNFSe || a.RpsSubstituirNFSe);
  }
}

// Every request against its golden text (the homologation one differs only in the
// service's path), the action in the content type, the message in CDATA as the response
// keeps it, without the ABRASF default declarations (validation is off here).
TEST(Fisco, GoldenRequestsOfTheTenOperations) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaFisco& l = Linha(op.Metodo);
      Cenario s(Fisco(producao));
      s.Responder(Resposta(l, RespostaComErro(l.Resposta, "E9", "Recusado")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      const std::string servico = producao ? kProducao : kHomologacao;
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "application/soap+xml;action=\"" + servico + "/" + l.Elemento + "\"");
      EXPECT_FALSE(req.HasHeader("SOAPAction"));
      if (producao) {
        ConferirGolden(l.Golden, req.Body);
      } else {
        EXPECT_EQ(req.Body, FastStringReplace(TextoGolden(l.Golden), kProducao, kHomologacao, rfReplaceAll));
      }
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://www.w3.org/2003/05/soap-envelope\" "
                                          "xmlns:nfse=\"" + servico + "\">");
      const auto [mensagem, cdata] = MensagemEnviada(req.Body);
      EXPECT_EQ(mensagem, r.ArquivoEnvio);
      EXPECT_TRUE(cdata);
      EXPECT_EQ(mensagem.find("xmlns"), std::string::npos) << mensagem;
      EXPECT_EQ(req.Body.find("abecalho"), std::string::npos);
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E9", "Recusado"}));
    }
  }
}

// The address of the service follows the catalogue's host (its port kept), whatever the
// scheme and path of the catalogue address.
TEST(Fisco, ServiceUriOnTheCatalogueHost) {
  OpcoesCenario o = Fisco();
  o.ComEnderecos = false;
  o.Catalogo = {"ProRecepcionar=http://nfse.prefeitura.teste:8443/algum/caminho?wsdl"};
  Cenario s(o);
  s.c.ConsultarLoteRps("PROT1");
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().MimeType,
            "application/soap+xml;action=\"https://nfse.prefeitura.teste:8443/wsnfseabrasf/ServicosNFSEAbrasf.asmx/"
            "consultarLoteRps\"");
}

TEST(Fisco, LotOfAMunicipalityAt200CarriesDataVersion203AndRateWithTwoDecimals) {
  Cenario s(Fisco(true, "2.00"));
  s.NovaNota("10").Servico.Valores.Aliquota = 2.5;
  s.Responder(Resposta(Linha(tmRecepcionar), RespostaComErro("EnviarLoteRpsResposta", "E9", "Recusado")));
  s.c.Emitir("4", meLoteAssincrono, false);
  const std::string& envio = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_NE(envio.find("<LoteRps Id=\"Lote_4\" versao=\"2.03\">"), std::string::npos) << envio;
  EXPECT_EQ(TextoEm(envio, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Servico", "Valores",
                            "Aliquota"}),
            "2.50");
}

TEST(Fisco, RangeQuerySendsTheFinalNumberWhenEqual) {
  Cenario s(Fisco());
  s.c.ConsultarNFSePorFaixa("5", "5");
  const std::string& envio = s.c.WebService().ConsultaNFSe().ArquivoEnvio;
  EXPECT_EQ(TextoEm(envio, {"Faixa", "NumeroNfseInicial"}), "5");
  EXPECT_EQ(TextoEm(envio, {"Faixa", "NumeroNfseFinal"}), "5");
}

// With the official 2.03 schema on, the request is validated with its declarations (a
// refused one records X800 and nothing goes out) and sent without them.
TEST(Fisco, ValidatedInTheAbrasfFormThenSentWithoutDeclarations) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.03/nfse_v2-03.xsd");
  for (const std::string cnpj : {"11222333000181", "123"}) {
    SCOPED_TRACE(cnpj);
    Cenario s(Fisco());
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Arquivos().SetPathSchemas((testsupport::SharedDir() / "schemas/abrasf_v2.03").string() + "/");
    Provedor(s).SetNomeXSD("nfse_v2-03.xsd");
    s.c.Configuracoes().Geral().Emitente().CNPJ = cnpj;
    s.NovaNota("10");
    s.Responder(Resposta(Linha(tmRecepcionarSincrono), RespostaComErro("EnviarLoteRpsResposta", "E9", "Recusado")));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    if (cnpj == "123") {
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X800"});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    } else {
      EXPECT_EQ(CodigosErro(r).at(0), "E9");
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(MensagemEnviada(s.Ultima().Body).first, r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsSincronoEnvio><LoteRps ", 0), 0u) << r.ArquivoEnvio;
    }
  }
}

// The family's own RPS (the ABRASF writer's, dates year first) is read back with its
// dates and number, as the answers dated day/month/year are.
TEST(Fisco, ItsOwnRpsIsReadBackWithItsDates) {
  Cenario s(Fisco());
  TNFSe& n = s.NovaNota("2147483648");
  n.DataEmissaoRps = EncodeDate(2024, 3, 4);
  n.Competencia = EncodeDate(2024, 3, 1);
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  Cenario l(Fisco());
  TNotasFiscais& notas = l.c.NotasFiscais();
  ASSERT_TRUE(notas.LoadFromString(xml)) << notas.ErroCarga << "\n" << xml;
  ASSERT_EQ(notas.Count(), 1);
  const TNFSe& lida = notas.Items(0)->NFSe();
  EXPECT_EQ(lida.IdentificacaoRps.Numero, "2147483648");
  EXPECT_EQ(lida.DataEmissaoRps, EncodeDate(2024, 3, 4));
  EXPECT_EQ(lida.Competencia, EncodeDate(2024, 3, 1));
}

// The service's dates are day/month/year: the reception, the NFS-e's issue and
// competence, and the cancellation's date and time.
TEST(Fisco, AnswersDatedDayMonthYear) {
  Cenario s(Fisco());
  s.NovaNota("10");
  s.Responder(Resposta(
      Linha(tmRecepcionarSincrono),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
          "\"><NumeroLote>1</NumeroLote><DataRecebimento>05/03/2024</DataRecebimento><Protocolo>P7</Protocolo>"
          "<ListaNfse><CompNfse><Nfse versao=\"2.03\"><InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>"
          "ABC9</CodigoVerificacao><DataEmissao>06/03/2024</DataEmissao><DeclaracaoPrestacaoServico>"
          "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
          "</IdentificacaoRps><DataEmissao>04/03/2024</DataEmissao></Rps><Competencia>01/03/2024</Competencia>"
          "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse></ListaNfse>"
          "</EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(r.Data, EncodeDate(2024, 3, 6));
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 6));
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2024, 3, 4));
  EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 1));

  Cenario a(Fisco());
  a.Responder(Resposta(Linha(tmRecepcionar), "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
                                                 "\"><NumeroLote>1</NumeroLote><DataRecebimento>05/03/2024"
                                                 "</DataRecebimento><Protocolo>P8</Protocolo>"
                                                 "</EnviarLoteRpsResposta>"));
  a.NovaNota("10");
  a.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(a.c.WebService().Emite().Data, EncodeDate(2024, 3, 5));

  Cenario c(Fisco());
  c.Responder(Resposta(Linha(tmCancelarNFSe),
                       "<CancelarNfseResposta xmlns=\"" + kAbrasf +
                           "\"><RetCancelamento><NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento "
                           "Id=\"C1\"><IdentificacaoNfse><Numero>7</Numero></IdentificacaoNfse><CodigoCancelamento>1"
                           "</CodigoCancelamento></InfPedidoCancelamento></Pedido><DataHora>05/03/2024</DataHora>"
                           "</Confirmacao></NfseCancelamento></RetCancelamento></CancelarNfseResposta>"));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  c.c.CancelarNFSe(inf);
  EXPECT_EQ(c.c.WebService().CancelaNFSe().RetCancelamento().DataHora, EncodeDate(2024, 3, 5));
}

// The service's answers date day first, and such a date is read in every form the
// day/month/year reader takes: the day and month without their zeros, '-' between the
// parts, a time after it (only a date that begins with a four-digit year is year first:
// the family's own RPS).
TEST(Fisco, AnswersDatedDayFirstInEveryForm) {
  struct Caso {
    const char* Texto;
    TDateTime Data;
  };
  const TDateTime dia6 = EncodeDate(2024, 3, 6);
  const std::vector<Caso> casos = {{"06/03/2024", dia6},
                                   {"6/3/2024", dia6},
                                   {"06-03-2024", dia6},
                                   {"06/03/2024 10:30:00", EncodeDateTime(2024, 3, 6, 10, 30, 0)}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Texto);
    const std::string data = k.Texto;
    Cenario s(Fisco());
    s.NovaNota("10");
    s.Responder(Resposta(
        Linha(tmRecepcionarSincrono),
        "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
            "\"><NumeroLote>1</NumeroLote><Protocolo>P7</Protocolo><ListaNfse><CompNfse><Nfse versao=\"2.03\">"
            "<InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao><DataEmissao>" +
            data +
            "</DataEmissao><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps>"
            "<Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><DataEmissao>" +
            data + "</DataEmissao></Rps><Competencia>" + data +
            "</Competencia></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>"
            "</ListaNfse></EnviarLoteRpsResposta>"));
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.DataEmissao, k.Data);
    EXPECT_EQ(n.DataEmissaoRps, k.Data);
    EXPECT_EQ(n.Competencia, k.Data);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

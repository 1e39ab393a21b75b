// The Tecnos family over the recording transport: its settings and tables, the operations
// wrapped in "remessa" with the action on the default service namespace, the lot and
// cancellation Ids, the issuer's name in the two queries, the cancellation request, the
// send answer read through "tcCompNfse", the "A0000" alerts, and its RPS layout written,
// read and written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Tecnos.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Returns the same instant on each call, so the year in the lot Id is 2026 on whatever day the
// tests run and can be written into expected text and golden files.
struct TRelogioFixo : platform::IVexaClock {
  TDateTime Now() override { return EncodeDateTime(2026, 3, 10, 9, 30, 0, 0); }
};
// Shared by the scenarios and held at namespace scope, because the provider keeps only a pointer
// to it and must not outlive it.
TRelogioFixo Relogio2026;

// The version has to stay "2.01": Provedor casts the scenario's provider to the 2.01 class.
// Producao picks the environment and so the URL a request goes to.
OpcoesCenario Tecnos(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Tecnos";
  o.Versao = "2.01";
  o.Producao = Producao;
  return o;
}

// The cast to a reference throws std::bad_cast when the scenario resolved to another provider, so
// a wrong registration fails at once. Many tests call this only for its side effect, the fixed
// clock, and must do so before sending a lot, since the lot Id takes its year from that clock.
TVexaNFSeProviderTecnos201& Provedor(Cenario& s) {
  auto& p = dynamic_cast<TVexaNFSeProviderTecnos201&>(*s.c.Provider());
  p.Relogio = &Relogio2026;
  return p;
}

// Builds the service's answer with the inner document as escaped text, not as child elements:
// "<a>" in Conteudo becomes "&lt;a&gt;". The reader has to take the text of the result element and
// parse it as a second document.
std::string Envolvida(const std::string& Resultado, const std::string& Conteudo) {
  return "<" + Resultado + " xmlns=\"http://tempuri.org/\">" + EscaparTextoXml(Conteudo) + "</" + Resultado + ">";
}

// One row per operation: the method, the request element, the element that holds the answer, and
// the root of the document escaped inside it.
struct LinhaTecnos {
  TMetodo Metodo;
  std::string Operacao, Resultado, Resposta;
};
// The result element has a column of its own because it can't always be had by adding "Result" to
// the operation: "mConsultaNFSeServicosPrestados" is answered in
// "mConsultaNFSeServicoPrestadosResult", without the "s". The static table also lets callers keep
// pointers to its rows.
const std::vector<LinhaTecnos>& Linhas() {
  static const std::vector<LinhaTecnos> t = {
      {tmRecepcionarSincrono, "mEnvioLoteRPSSincronoComRetornoLista", "mEnvioLoteRPSSincronoComRetornoListaResult",
       "EnviarLoteRpsSincronoComDadosResposta"},
      {tmConsultarLote, "mConsultaLoteRPS", "mConsultaLoteRPSResult", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "mConsultaNFSePorFaixa", "mConsultaNFSePorFaixaResult", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "mConsultaNFSePorRPS", "mConsultaNFSePorRPSResult", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "mConsultaNFSeServicosPrestados", "mConsultaNFSeServicoPrestadosResult",
       "ConsultarNfseServicoPrestadosResposta"},
      {tmCancelarNFSe, "mCancelamentoNFSe", "mCancelamentoNFSeResult", "CancelarNfseResposta"},
  };
  return t;
}

}  // namespace

// Checks the provider's fixed configuration and its two code tables in both directions, with
// nothing sent. A change in any of these values alters what is written to or read from the
// service.
TEST(Tecnos, FamilySettingsAndTables) {
  // All four versions must be registered, though the rest of the test looks at 2.01 alone.
  for (TVersaoNFSe v : {ve100, ve200, ve201, ve204}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proTecnos, v));
  Cenario s(Tecnos());
  TVexaNFSeProviderTecnos201& p = Provedor(s);
  // The version of the data, written as "versao" in the lot, is a different value from the
  // provider version 2.01 chosen in Tecnos().
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "20.01");
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().DocElemento, "tcDeclaracaoPrestacaoServico");
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().InfElemento, "InfDeclaracaoPrestacaoServico");
  // Each RPS and the cancellation are signed but the lot is not, which is why the signing tests
  // expect one signature per RPS and none for the lot.
  EXPECT_TRUE(p.ConfigAssinar().Rps);
  EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().LoteRps);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().SubstituirNfse);
  EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
  // Recepcionar holds no .xsd name, unlike the two entries below it. The asynchronous lot it
  // belongs to is refused with X001 in OperationsTheServiceLacksStopBeforeSending.
  EXPECT_EQ(p.ConfigSchemas().Recepcionar, "***");
  EXPECT_EQ(p.ConfigSchemas().RecepcionarSincrono, "EnviarLoteRpsSincronoEnvio.xsd");
  EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "GeracaoNFSe.xsd");

  const std::vector<std::pair<TnfseRegimeEspecialTributacao, std::string>> regimes = {
      {retNenhum, "0"}, {retMicroempresaMunicipal, "1"}, {retEstimativa, "2"}, {retSociedadeProfissionais, "3"},
      {retCooperativa, "4"}, {retMicroempresarioIndividual, "5"}, {retMicroempresarioEmpresaPP, "6"}};
  // Each pair is checked both ways. The flag starts false, so a true afterwards can only have been
  // set by the parser.
  for (const auto& [r, t] : regimes) {
    EXPECT_EQ(p.RegimeEspecialTributacaoToStr(r), t);
    bool ok = false;
    EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, t), r);
    EXPECT_TRUE(ok);
  }
  // A regime outside the table gives an empty text, not a default code.
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retLucroReal), "");
  EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(retMicroempresarioIndividual), "5 - Microempresário Individual (MEI)");
  // The flag starts true here, so the parser must clear it. An unknown "9" falls back to
  // retNenhum, the same value a valid "0" gives, so only the flag tells the two apart.
  bool ok = true;
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "9"), retNenhum);
  EXPECT_FALSE(ok);

  const std::vector<std::pair<TnfseResponsavelRetencao, std::string>> resp = {
      {rtNenhum, "1"}, {rtTomador, "2"}, {rtIntermediario, "3"}};
  // These codes start at "1" for rtNenhum, whereas the regimes above start at "0". The two tables
  // can't share a conversion.
  for (const auto& [r, t] : resp) {
    EXPECT_EQ(p.ResponsavelRetencaoToStr(r), t);
    bool ok2 = false;
    EXPECT_EQ(p.StrToResponsavelRetencao(ok2, t), r);
    EXPECT_TRUE(ok2);
  }
  EXPECT_EQ(p.ResponsavelRetencaoToStr(rtPrestador), "");
  EXPECT_EQ(p.ResponsavelRetencaoDescricao(rtIntermediario), "3 - Intermediário");
  ok = true;
  // "0" is not a code in this table: it yields rtNenhum as a fallback with the flag cleared, while
  // "1" yields the same value with the flag set.
  EXPECT_EQ(p.StrToResponsavelRetencao(ok, "0"), rtNenhum);
  EXPECT_FALSE(ok);
}

// Every offered operation: its element in the default service namespace holding
// "remessa" with the message escaped, the action that namespace + the element, the
// answer found under the result element.
TEST(Tecnos, OperationsWrappedInRemessa) {
  // Both environments run through the same steps, because the URL must change with the environment
  // while the action, namespace and envelope must not.
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      // The pointer stays null when the table has no row for the operation, and the operation is
      // then skipped silently. An operation is therefore covered only while its row is in
      // Linhas().
      const LinhaTecnos* l = nullptr;
      for (const LinhaTecnos& x : Linhas())
        if (x.Metodo == op.Metodo) l = &x;
      if (l == nullptr || op.Metodo == tmCancelarNFSe) continue;  // the motive: CancellationRequest
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Tecnos(producao));
      Provedor(s);
      // The answer must be queued before the operation runs, since the transport hands it back
      // during the call. An error answer is enough to show that the result element was found and
      // its content parsed.
      s.Responder(Envolvida(l->Resultado, RespostaComErro(l->Resposta, "E1", "Falhou")));
      op.Executar(s);
      // Exactly one request must have gone out. ASSERT leaves the test here, so the last request
      // is not read when there is none.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "http://tempuri.org/" + l->Operacao);
      // The whole SOAP body is compared, so an extra element, a prefix or a namespace on "remessa"
      // would fail. ArquivoEnvio keeps the message unescaped, hence the escaping on the expected
      // side.
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l->Operacao + " xmlns=\"http://tempuri.org/\"><remessa>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</remessa></" + l->Operacao + ">");
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E1", "Falhou"}));
    }
  }
}

// The synchronous lot: the vendor's lot Id (year of the clock, CNPJ, lot number padded),
// versao 20.01, the RPS in its layout, signed on InfDeclaracaoPrestacaoServico.
TEST(Tecnos, SynchronousLot) {
  Cenario s(Tecnos());
  Provedor(s);
  s.NovaNota("10");
  s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                        RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "Falhou")));
  s.c.Emitir("15", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The Id is "1", the year 2026, the CNPJ 11222333000181 and lot 15 padded to 16 digits,
  // 0000000000000015: 1 + 4 + 14 + 16 = 35 characters.
  const std::string id = "12026112223330001810000000000000015";
  EXPECT_EQ(id.size(), 35u);
  EXPECT_NE(r.ArquivoEnvio.find("<LoteRps Id=\"" + id + "\" versao=\"20.01\">"), std::string::npos) << r.ArquivoEnvio;
  // The RPS Id has the same shape without the year: "1", the 14 digits of the CNPJ and RPS number
  // 10 padded to 16 digits, 31 characters in all.
  EXPECT_NE(r.ArquivoEnvio.find("<Rps><tcDeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico xmlns=\"" +
                                std::string(NameSpaceABRASFv2) + "\" Id=\"1112223330001810000000000000010\">"),
            std::string::npos)
      << r.ArquivoEnvio;
  // Each entry pairs the parent element with the signed one. A single entry for a lot of one RPS
  // also shows that the lot itself was not signed.
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"tcDeclaracaoPrestacaoServico|InfDeclaracaoPrestacaoServico"}));
  // The answer under its older name is read as the synchronous answer.
  EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E1", "Falhou"}));
}

namespace {
// Builds one returned note. An empty Rps drops the whole "Rps" group instead of leaving an empty
// number, and ComTc false puts "Nfse" directly under "CompNfse". These are the two variations the
// synchronous answer tests need.
std::string CompNfse(const std::string& Numero, const std::string& Rps, bool ComTc = true) {
  const std::string nfse = "<Nfse><InfNfse><Numero>" + Numero +
                           "</Numero><CodigoVerificacao>CV" + Numero +
                           "</CodigoVerificacao><DataEmissao>2026-03-10T10:00:00</DataEmissao>"
                           "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico>" +
                           (Rps.empty() ? std::string()
                                        : "<Rps><IdentificacaoRps><Numero>" + Rps +
                                              "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps>") +
                           "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse>";
  return "<CompNfse>" + (ComTc ? "<tcCompNfse>" + nfse + "</tcCompNfse>" : nfse) + "</CompNfse>";
}
// Mensagens goes in as it is, between "Protocolo" and "ListaNfse", so the caller passes complete
// message groups or nothing.
std::string RespostaSincrona(const std::string& Lista, const std::string& Mensagens = "") {
  return "<EnviarLoteRpsSincronoComDadosResposta xmlns=\"" + std::string(NameSpaceABRASFv2) +
         "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T10:00:00</DataRecebimento><Protocolo>P1"
         "</Protocolo>" +
         Mensagens + "<ListaNfse>" + Lista + "</ListaNfse></EnviarLoteRpsSincronoComDadosResposta>";
}
}  // namespace

// Two notes of which the second lacks "tcCompNfse": one summary, one invoice loaded.
TEST(Tecnos, SynchronousAnswerStopsAtANoteWithoutTcCompNfse) {
  Cenario s(Tecnos());
  Provedor(s);
  s.NovaNota("10");
  // Note 321 answers RPS 10 inside "tcCompNfse", while note 322 comes without that level and must
  // end the reading without being reported as an error.
  s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                        RespostaSincrona(CompNfse("321", "10") + CompNfse("322", "11", false))));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(r.Resumos().Count(), 1);
  EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "321");
  EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "10");
  // The count stays at the one invoice of the scene: note 321 was loaded into RPS 10 and note 322
  // added nothing.
  EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

// A later note without "Rps" is looked up by its own NFS-e number, never with the RPS of
// the note before it; messages coded "A0000" are alerts only, and the alert list is read.
TEST(Tecnos, NotesWithoutRpsAndA0000Alerts) {
  Cenario s(Tecnos());
  Provedor(s);
  s.NovaNota("10");
  // "A0000" comes in the list that normally carries errors and must still end among the alerts.
  // "W1" comes in the separate alert list, whose items use the same "MensagemRetorno" element.
  const std::string msgs =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>A0000</Codigo><Mensagem>Processado</Mensagem>"
      "</MensagemRetorno></ListaMensagemRetorno><ListaMensagemAlertaRetorno><MensagemRetorno><Codigo>W1</Codigo>"
      "<Mensagem>Aviso</Mensagem></MensagemRetorno></ListaMensagemAlertaRetorno>";
  s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                        RespostaSincrona(CompNfse("321", "10") + CompNfse("400", ""), msgs)));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The send counts as successful although the answer carried a message in the ordinary list,
  // because "A0000" does not enter the errors.
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(AlertasDoServico(r, s.c), (std::vector<Item>{{"A0000", "Processado"}, {"W1", "Aviso"}}));
  ASSERT_EQ(r.Resumos().Count(), 2);
  EXPECT_EQ(r.Resumos().Items(1).NumeroRps, "");
  // If RPS 10 were carried over from the first note, note 400 would be matched to the invoice
  // already holding 321 and overwrite it. Two invoices, 321 and 400, show that the second was
  // looked up afresh.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "400");
}

// The issuer's name, escaped and without accents, before InscricaoMunicipal in the lot
// query and the query by RPS; as the last child without registration.
TEST(Tecnos, IssuerNameInTheTwoQueries) {
  for (bool comIM : {true, false}) {
    Cenario s(Tecnos());
    Provedor(s);
    TEmitenteConfNFSe& e = s.c.Configuracoes().Geral().Emitente();
    // The name exercises both steps at once: the accent is dropped and the ampersand escaped,
    // giving "Cafe &amp; Cia".
    e.RazSocial = "Café & Cia";
    // Without a registration the element must disappear altogether, leaving the name as the last
    // child of "Prestador". An empty InscricaoMunicipal would not match the expected text.
    if (!comIM) e.InscMun.clear();
    const std::string im = comIM ? "<InscricaoMunicipal>12345</InscricaoMunicipal>" : "";
    const std::string prestador = "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><RazaoSocial>Cafe &amp; "
                                  "Cia</RazaoSocial>" + im + "</Prestador>";
    s.Responder(Envolvida("mConsultaLoteRPSResult", RespostaComErro("ConsultarLoteRpsResposta", "E1", "x")));
    s.c.ConsultarLoteRps("PROT1");
    // "Protocolo" is joined to the issuer's group in the searched text, so nothing may be written
    // between them.
    EXPECT_NE(s.c.WebService().ConsultaLoteRps().ArquivoEnvio.find(prestador + "<Protocolo>PROT1</Protocolo>"),
              std::string::npos)
        << s.c.WebService().ConsultaLoteRps().ArquivoEnvio;
    // The second query runs on the same scenario, and its answer is queued only after the first
    // query has used its own.
    s.Responder(Envolvida("mConsultaNFSePorRPSResult", RespostaComErro("ConsultarNfseRpsResposta", "E1", "x")));
    s.c.ConsultarNFSePorRps("10", "A", "1");
    EXPECT_NE(s.c.WebService().ConsultaNFSeporRps().ArquivoEnvio.find(prestador), std::string::npos)
        << s.c.WebService().ConsultaNFSeporRps().ArquivoEnvio;
  }
}

// The cancellation: the vendor's Id, no second namespace on InfPedidoCancelamento, the
// configured municipality whatever the cancellation data say, the motive required.
TEST(Tecnos, CancellationRequest) {
  Cenario s(Tecnos());
  Provedor(s);
  s.Responder(Envolvida("mCancelamentoNFSeResult", RespostaComErro("CancelarNfseResposta", "E1", "x")));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  inf.MotCancelamento = "Erro";
  // A municipality set on purpose to be ignored: the expected request below carries
  // kMunicipioTeste instead.
  inf.CodMunicipio = 3550308;
  s.c.CancelarNFSe(inf);
  const std::string& env = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  // The Id is the CNPJ followed by NFS-e number 7 padded to nine digits, 11222333000181 +
  // 000000007, with neither the leading "1" nor the year of the lot Id. As "Id" must follow the
  // element name directly, a namespace declared there would break the match.
  EXPECT_NE(env.find("<Pedido><InfPedidoCancelamento Id=\"11222333000181000000007\"><IdentificacaoNfse><Numero>7"
                     "</Numero><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345"
                     "</InscricaoMunicipal><CodigoMunicipio>" +
                     std::to_string(kMunicipioTeste) +
                     "</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
                     "<MotivoCancelamento>Erro</MotivoCancelamento></InfPedidoCancelamento>"),
            std::string::npos)
      << env;
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Pedido|InfPedidoCancelamento"}));
}

namespace {

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// Every group of the layout filled (RPS 10 of the scene, replacing RPS 9).
void Completa(TNFSe& n) {
  n.RpsSubstituido.Numero = "9";
  n.RpsSubstituido.Serie = "A";
  n.RpsSubstituido.Tipo = trRPS;
  n.Prestador.RazaoSocial = "EMPRESA TESTE";
  // A reference, so the assignments below go straight into the note's own service group.
  TDadosServico& sv = n.Servico;
  sv.ItemListaServico = "14.01";
  sv.CodigoCnae = "9602-5/01";
  sv.CodigoTributacaoMunicipio = "140101";
  // The ampersand and the angle brackets make the golden and the round-trip tests depend on
  // correct escaping and unescaping.
  sv.Discriminacao = "Corte & escova <promo>";
  sv.CodigoPais = 1058;
  sv.MunicipioIncidencia = kMunicipioTeste;
  sv.NumeroProcesso = "PROC-1";
  sv.ResponsavelRetencao = rtIntermediario;
  sv.ExigibilidadeISS = exiIsencao;
  sv.Valores.IssRetido = stRetencao;
  sv.Valores.IrrfIndenizacao = 0.25;
  sv.Valores.ValorDeducoes = 10;
  sv.Valores.ValorPis = 0.65;
  sv.Valores.ValorCofins = 3;
  sv.Valores.ValorInss = 1;
  sv.Valores.ValorIr = 1.5;
  sv.Valores.ValorCsll = 1;
  sv.Valores.OutrasRetencoes = 0.5;
  sv.Valores.ValorIss = 4.5;
  sv.Valores.Aliquota = 4.5;
  sv.Valores.DescontoIncondicionado = 2;
  sv.Valores.DescontoCondicionado = 1;
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "998877";
  n.Tomador.Endereco.Complemento = "Sala 2";
  n.Tomador.Endereco.CodigoPais = 1058;
  n.Tomador.Contato.Telefone = "(11) 3333-4444";
  n.Tomador.Contato.Email = "cliente@example.com";
  n.Intermediario.Identificacao.CpfCnpj = "98765432000198";
  n.Intermediario.Identificacao.InscricaoMunicipal = "5555";
  n.Intermediario.RazaoSocial = "INTERMEDIARIO LTDA";
  n.ConstrucaoCivil.CodigoObra = "OB1";
  n.ConstrucaoCivil.Art = "ART9";
  n.RegimeEspecialTributacao = retMicroempresarioIndividual;
  n.OptanteSimplesNacional = snSim;
  n.IncentivadorCultural = snSim;
  n.OutrasInformacoes = "Pedido 55";
  n.PercentualCargaTributaria = 13.45;
  n.ValorCargaTributaria = 13.45;
  // TipoNota, EspecieDocumento, SerieTalonario, FormaPagamento and NumeroParcelas take the values
  // 1 to 5, so two of them exchanged by the writer would show in the text.
  n.TipoNota = 1;
  n.SiglaUF = "SP";
  n.EspecieDocumento = 2;
  n.SerieTalonario = 3;
  n.FormaPagamento = 4;
  n.NumeroParcelas = 5;
}

// Writes the first invoice without sending it, so the scene needs a NovaNota call before this.
std::string RpsEscrito(Cenario& s) { return s.c.NotasFiscais().Items(0)->GerarXML(); }

}  // namespace

// The full RPS against its golden document: the declaration inside
// "tcDeclaracaoPrestacaoServico" with the ABRASF namespace as its default, its Id, the
// service group "tcDadosServico", the taker address without a second postal code, the
// intermediary, the works and every element the layout always writes.
TEST(Tecnos, FullRpsGolden) {
  // The fixed clock is not installed here: the RPS Id carries no year, unlike the lot Id.
  Cenario s(Tecnos());
  Completa(s.NovaNota("10"));
  // Both sides are trimmed, so a final newline in the golden file doesn't matter, while any
  // difference within the document does.
  EXPECT_EQ(Trim(RpsEscrito(s)), Trim(testsupport::ReadFile(Golden("tecnos_rps_completo.xml"))));
}

// The layout's edge cases, each against what it must (and must not) hold.
TEST(Tecnos, WriterEdgeCases) {
  // Each case changes the filled note of the scene through ajuste, then lists fragments the RPS
  // must contain and fragments it must not.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> ajuste;
    std::vector<std::string> contem, ausente;
  };
  // The text stops inside the Id, after its leading "1". Each case that uses it goes on with the
  // 14 digits of the CNPJ and the 16 of the number.
  const std::string decl = "<InfDeclaracaoPrestacaoServico xmlns=\"" + std::string(NameSpaceABRASFv2) + "\" Id=\"1";
  // Only the digits of the RPS number count: "A-12/3" is written as 123 and padded to
  // 0000000000000123 in the Id. An empty number gives sixteen zeros and drops the identification,
  // so "Competencia" comes first. Item "01.07" loses its leading zero and becomes "1.07", while
  // "14.01" stays. A municipality of incidence of 0 is left out, yet an empty process number is
  // still written as an empty element.
  const std::vector<Caso> casos = {
      {"without number", [](TNFSe& n) { n.IdentificacaoRps.Numero.clear(); },
       {decl + "112223330001810000000000000000\"><Competencia>"}, {"<IdentificacaoRps>"}},
      {"number with letters", [](TNFSe& n) { n.IdentificacaoRps.Numero = "A-12/3"; },
       {decl + "112223330001810000000000000123\"><Rps><IdentificacaoRps><Numero>123</Numero>"}, {"A-12"}},
      {"taker with only a street",
       [](TNFSe& n) {
         // The default address first wipes what the scene filled in, so only the street remains.
         // The complement is then written empty and the country as "0000", but no postal code
         // appears.
         n.Tomador.Endereco = TEndereco{};
         n.Tomador.Endereco.Endereco = "RUA B";
       },
       {"<Endereco><Endereco>RUA B</Endereco><Complemento></Complemento><CodigoPais>0000</CodigoPais></Endereco>"},
       {"<Cep>"}},
      {"taker without address", [](TNFSe& n) { n.Tomador.Endereco = TEndereco{}; }, {"</RazaoSocial></Tomador>"}, {}},
      {"item code with a leading zero", [](TNFSe& n) { n.Servico.ItemListaServico = "01.07"; },
       {"<ItemListaServico>1.07</ItemListaServico>"}, {}},
      {"item code of two digits", [](TNFSe& n) { n.Servico.ItemListaServico = "14.01"; },
       {"<ItemListaServico>14.01</ItemListaServico>"}, {}},
      {"no municipality of incidence, no process number", [](TNFSe& n) { n.Servico.MunicipioIncidencia = 0; },
       {"<ExigibilidadeISS>1</ExigibilidadeISS><NumeroProcesso></NumeroProcesso></tcDadosServico>"},
       {"MunicipioIncidencia"}},
      {"rate with two decimals", [](TNFSe& n) { n.Servico.Valores.Aliquota = 2.5; }, {"<Aliquota>2.50</Aliquota>"}, {}},
      {"issuer's municipality as IdCidade", [](TNFSe& n) { n.Prestador.Endereco.CodigoMunicipio = "4313300"; },
       {"<IdCidade>4313300</IdCidade>"}, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A new scenario for each case keeps one adjustment from reaching the next.
    Cenario s(Tecnos());
    k.ajuste(s.NovaNota("10"));
    const std::string xml = RpsEscrito(s);
    for (const std::string& t : k.contem) EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
    for (const std::string& t : k.ausente) EXPECT_EQ(xml.find(t), std::string::npos) << t << "\n" << xml;
  }
}

// Written, read and written again: the same RPS and the same INI text.
TEST(Tecnos, WritersAndReadersAreInverse) {
  // Three notes: the scene's own, the one with every group filled, and one with a retention but no
  // party responsible for it and an address holding only a street.
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      Completa,
      [](TNFSe& n) {
        n.IdentificacaoRps.Numero = "77";
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.ResponsavelRetencao = rtNenhum;
        n.Tomador.Endereco = TEndereco{};
        n.Tomador.Endereco.Endereco = "RUA B";
        n.RegimeEspecialTributacao = retCooperativa;
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(Tecnos());
    variantes[i](s.NovaNota("10"));
    // This reference is used again after New() has added an invoice, so the list must keep its
    // existing invoices where they are when it grows.
    TNotaFiscal& original = *s.c.NotasFiscais().Items(0);
    const std::string xml = original.GerarXML();
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    ASSERT_TRUE(lida.LerXML(xml));
    // The comparison is between written texts, not fields, so it covers what the writer puts out.
    // Reading must restore enough for the second writing to match exactly.
    EXPECT_EQ(lida.GerarXML(), xml);
    const std::string ini = original.GerarNFSeIni();
    TNotaFiscal& daIni = *s.c.NotasFiscais().New();
    ASSERT_TRUE(daIni.LerArqIni(ini));
    EXPECT_EQ(daIni.GerarNFSeIni(), ini);
    // The INI route must also keep all that the XML needs: a note loaded from the INI alone writes
    // the same RPS as the original.
    EXPECT_EQ(daIni.GerarXML(), xml);
  }
}

// An NFS-e read back has its Simples Nacional flag swapped: "1" ends as snNao, "2" as
// snSim.
TEST(Tecnos, ReaderSwapsOptanteSimplesNacional) {
  // The swap belongs to the reading of an NFS-e: in WritersAndReadersAreInverse an RPS with snSim
  // is read and written again with the same text.
  for (const auto& [texto, esperado] : {std::pair{"1", snNao}, std::pair{"2", snSim}}) {
    SCOPED_TRACE(texto);
    Cenario s(Tecnos());
    std::string comp = testsupport::CompNfseTeste("321", "10", 2, "", false);
    const std::string fim = "</InfDeclaracaoPrestacaoServico>";
    // The flag goes in as the last child of the declaration. If the helper stopped writing that
    // closing tag, find would return npos and insert would throw, so the test could not pass by
    // accident.
    comp.insert(comp.find(fim), std::string("<OptanteSimplesNacional>") + texto + "</OptanteSimplesNacional>");
    TNotaFiscal& nota = *s.c.NotasFiscais().New();
    ASSERT_TRUE(nota.LerXML(comp));
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(nota.NFSe().OptanteSimplesNacional, esperado);
  }
}

// Each request against its golden message: the lot Id of the fixed clock, "versao"
// 20.01, the issuer's name in the two queries, the cancellation of the vendor's form;
// the message carried escaped in "remessa".
TEST(Tecnos, GoldenRequests) {
  // The action and the way to its response are kept apart, because each operation leaves its
  // message in a different response object.
  struct Caso {
    const char* golden;
    const char* operacao;
    const char* resposta;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resultado;
  };
  const std::vector<Caso> casos = {
      {"tecnos_enviar_lote_sincrono.xml", "mEnvioLoteRPSSincronoComRetornoLista",
       "EnviarLoteRpsSincronoComDadosResposta",
       [](Cenario& s) {
         s.NovaNota("10");
         // Lot number 15 and the year of the fixed clock both appear in the golden lot Id, so
         // changing either means changing the golden file.
         s.c.Emitir("15", meLoteSincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"tecnos_consultar_lote.xml", "mConsultaLoteRPS", "ConsultarLoteRpsResposta",
       [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"tecnos_consultar_rps.xml", "mConsultaNFSePorRPS", "ConsultarNfseRpsResposta",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"tecnos_consultar_faixa.xml", "mConsultaNFSePorFaixa", "ConsultarNfseFaixaResposta",
       [](Cenario& s) { s.c.ConsultarNFSePorFaixa("1", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"tecnos_cancelar.xml", "mCancelamentoNFSe", "CancelarNfseResposta",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "7";
         inf.CodCancelamento = "1";
         // The ampersand is escaped twice on its way: "&amp;" in the message itself, then
         // "&amp;amp;" once the message is placed in "remessa".
         inf.MotCancelamento = "Erro & duplicidade";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    Cenario s(Tecnos());
    Provedor(s);
    // Adding "Result" to the operation holds for these five operations. The services-provided
    // query, where it does not, is not among them.
    s.Responder(Envolvida(std::string(k.operacao) + "Result", RespostaComErro(k.resposta, "E1", "x")));
    k.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string& enviado = k.resultado(s).ArquivoEnvio;
    EXPECT_EQ(enviado, Trim(testsupport::ReadFile(Golden(k.golden))));
    // Taking the text of "remessa" undoes the outer escaping, so equality shows that the message
    // kept in ArquivoEnvio is exactly the one carried in the envelope.
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", k.operacao, "remessa"}), enviado);
  }
}

// The operations the service lacks stop before anything is sent, with validation on or
// off: the asynchronous lot, the test send and the services-taken query.
TEST(Tecnos, OperationsTheServiceLacksStopBeforeSending) {
  const Item x001{"X001", "Serviço não implementado pelo Provedor."};
  for (bool validar : {true, false}) {
    SCOPED_TRACE(validar);
    for (TmodoEnvio modo : {meLoteAssincrono, meTeste}) {
      SCOPED_TRACE(modo);
      Cenario s(Tecnos());
      // With validation on as well, X001 must be the only error, so the refusal has to come
      // without a schema error beside it.
      Provedor(s).ConfigSchemas().Validar = validar;
      s.NovaNota("10");
      s.c.Emitir("1", modo, false);
      EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), std::vector<Item>{x001});
      // No answer was queued for these runs, since the refusal must come before the transport is
      // used.
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
    Cenario s(Tecnos());
    Provedor(s).ConfigSchemas().Validar = validar;
    // The query's parameters are filled directly in the response object, and tpConsulta must be
    // set before ConsultarNFSe, which takes the kind of query from it.
    TInfConsultaNFSe& inf = s.c.WebService().ConsultaNFSe().InfConsultaNFSe();
    inf.tpConsulta = tcServicoTomado;
    inf.NumeroIniNFSe = "7";
    s.c.ConsultarNFSe();
    EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSe().Erros()), std::vector<Item>{x001});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// With validation on, the synchronous lot is checked against the installation's
// "EnviarLoteRpsSincronoEnvio.xsd": a schema that takes it lets it go, one that wants
// another root records X800 and nothing is sent.
TEST(Tecnos, SynchronousLotValidatedAgainstItsSchema) {
  // The second schema declares a different root in the same namespace, so the message's own root
  // has no declaration and validation fails.
  for (const std::string raiz : {"EnviarLoteRpsSincronoEnvio", "OutroEnvio"}) {
    SCOPED_TRACE(raiz);
    Cenario s(Tecnos());
    Provedor(s).ConfigSchemas().Validar = true;
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    // The schema is written directly into the scenario's directory, so no path may be built below
    // it.
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    // The type xs:anyType accepts any content, so the result depends on the root's name and
    // namespace alone, not on how the lot is filled.
    testsupport::WriteFile(s.dir / "EnviarLoteRpsSincronoEnvio.xsd",
                           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" +
                               std::string(NameSpaceABRASFv2) + "\" elementFormDefault=\"qualified\"><xs:element name=\"" +
                               raiz + "\" type=\"xs:anyType\"/></xs:schema>");
    s.NovaNota("10");
    // Queued in both runs, though the one with the wrong root must stop before using it.
    s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                          RespostaComErro("EnviarLoteRpsSincronoComDadosResposta", "E1", "Falhou")));
    s.c.Emitir("1", meLoteSincrono, false);
    const std::vector<std::string> erros = CodigosErro(s.c.WebService().Emite());
    if (raiz == "OutroEnvio") {
      EXPECT_EQ(erros, std::vector<std::string>{"X800"});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    } else {
      // The answer holds only "E1", so "X202" is added after it by the component itself, and the
      // order of the two is part of the check.
      EXPECT_EQ(erros, (std::vector<std::string>{"E1", "X202"}));
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://tempuri.org/mEnvioLoteRPSSincronoComRetornoLista");
    }
  }
}

// The queries' answers keep the base's form: the "Nfse" directly under "CompNfse" is
// read and loaded.
TEST(Tecnos, LotQueryAnswerReadsCompNfse) {
  Cenario s(Tecnos());
  s.NovaNota("10");
  s.Responder(Envolvida("mConsultaLoteRPSResult",
                        "<ConsultarLoteRpsResposta xmlns=\"" + std::string(NameSpaceABRASFv2) +
                            "\"><Situacao>4</Situacao><ListaNfse>" +
                            testsupport::CompNfseTeste("321", "10", 2, "", false) +
                            "</ListaNfse></ConsultarLoteRpsResposta>"));
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "321");
  // Note 321 carries RPS 10 and fills the invoice already in the list, so the count remains one.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

// Signed with a real certificate, the synchronous lot's RPS and the cancellation verify
// with xmlsec1 as sent (escaped in "remessa").
TEST(Tecnos, SignedRequestsVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Tecnos();
  o.CertificadoReal = true;
  Cenario s(o);
  Provedor(s);
  s.NovaNota("10");
  // A second RPS makes the lot carry two signatures, so each must verify with the other present in
  // the same document.
  s.NovaNota("11");
  s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                        RespostaComErro("EnviarLoteRpsSincronoComDadosResposta", "E1", "x")));
  s.c.Emitir("1", meLoteSincrono, false);
  s.Responder(Envolvida("mCancelamentoNFSeResult", RespostaComErro("CancelarNfseResposta", "E1", "x")));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  inf.MotCancelamento = "Erro";
  s.c.CancelarNFSe(inf);
  // The requests are matched to the cases below by position, the lot first and the cancellation
  // second, so there must be exactly two.
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  struct Caso {
    const char* operacao;
    std::string arquivoEnvio;
    int assinaturas;
  };
  const std::vector<Caso> casos = {
      {"mEnvioLoteRPSSincronoComRetornoLista", s.c.WebService().Emite().ArquivoEnvio, 2},
      {"mCancelamentoNFSe", s.c.WebService().CancelaNFSe().ArquivoEnvio, 1},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(casos[i].operacao);
    // The text to verify is taken from the request body, not from ArquivoEnvio, because a change
    // made while wrapping the message would break the signatures only there.
    const std::string enviado = TextoEm(s.http->Requisicoes()[i].Body, {"Body", casos[i].operacao, "remessa"});
    EXPECT_EQ(enviado, casos[i].arquivoEnvio);
    const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
    testsupport::WriteFile(arquivo, enviado);
    // The count is checked beside the failures, so an empty list of failures can't come from a
    // message without signatures: two for the lot, one per RPS, and one for the cancellation.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), casos[i].assinaturas) << enviado;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The embedded catalogue: Nova Prata is served by Tecnos at 2.01 with the synchronous
// lot's address only; the other operations have none, and a query stops before sending
// with the address missing.
TEST(Tecnos, CatalogueGivesTheSynchronousLotAddressOnly) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    // No provider is named here, unlike in the scenarios: the municipality code alone must bring
    // the provider, its version and its addresses from the catalogue.
    c.Configuracoes().Geral().SetCodigoMunicipio(4313300);
    // A cast to a pointer gives null for another provider class, so a wrong catalogue entry stops
    // the test before the addresses are read.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderTecnos201*>(c.Provider().get()), nullptr);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, ve201);
    const TWebserviceInfo& w =
        producao ? c.Provider()->ConfigWebServices().Producao() : c.Provider()->ConfigWebServices().Homologacao();
    EXPECT_EQ(w.RecepcionarSincrono, producao ? "http://novaprata.nfse-tecnos.com.br:9091/EnvioLoteRPSSincrono.asmx"
                                              : "http://homologaprata.nfse-tecnos.com.br:9091/EnvioLoteRPSSincrono.asmx");
    EXPECT_EQ(w.Recepcionar, "");
    EXPECT_EQ(w.ConsultarLote, "");
    EXPECT_EQ(w.CancelarNFSe, "");
    EXPECT_EQ(w.NameSpace, "http://tempuri.org/");

    // The recording transport has to be in place before the query, so that a request sent by
    // mistake would be recorded and fail the last check.
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
    // Validation is off so that a schema error can't be what stops the query; the missing address
    // must be.
    c.Provider()->ConfigSchemas().Validar = false;
    c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = c.WebService().ConsultaLoteRps();
    ASSERT_EQ(r.Erros().Count(), 1);
    // The message has to name the environment whose address is missing, which shows that the
    // lookup followed Ambiente.
    EXPECT_NE(r.Erros().Items(0).Descricao.find(producao ? "Produção" : "Homologação"), std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(http.Requisicoes().empty());
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

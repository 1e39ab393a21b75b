// The SiapSistemas family over the recording transport: the procedures holding the fixed
// header and the message as they are (golden requests of its five operations in both
// environments), namespace and actions from the municipality's alias, its own lot, the
// test send, the issuer's document, the missing alias and the operations it lacks, and
// its answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "SiapSistemas.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// Compared character for character with the header in the requests. Its versaoDados is 2.03 while
// the provider's VersaoDados and the lot's Versao are 2.00, so the two values must not be aligned.
// It is built from kAbrasf, which therefore has to be defined before it.
const std::string kCabecalho = "<nfse:Cabecalho xmlns=\"" + kAbrasf +
                               "\"><Versao>1.0</Versao><versaoDados>2.03</versaoDados></nfse:Cabecalho>";

// The expected namespace "ARPS" and the "ARPSaction/" prefix in the tests below belong to the
// alias "A" set here, so a change of the default must reach them and the golden texts too.
OpcoesCenario Siap(bool Producao = true, const std::string& Params = "AliasCidade:A") {
  OpcoesCenario o;
  o.Provedor = "SiapSistemas";
  o.Versao = "2.03";
  o.Producao = Producao;
  o.Params = Params;
  return o;
}

// The cast to a reference throws std::bad_cast for another provider class. It dereferences
// Provider() first, so a null provider has to be ruled out before the call, as the settings test
// does with its ASSERT.
TVexaNFSeProviderSiapSistemas203& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderSiapSistemas203&>(*s.c.Provider());
}

// The procedure's answer holding the answer element with the ABRASF answer's content.
std::string Resposta(const std::string& Procedimento, const std::string& Tag, const std::string& Conteudo) {
  // Conteudo is placed as plain child elements, not as escaped text, so it must be well-formed
  // XML. For GerarNfse.Execute the root becomes GerarNfse.ExecuteResponse.
  return "<" + Procedimento + "Response xmlns=\"ARPS\"><" + Tag + ">" + Conteudo + "</" + Tag + "></" + Procedimento +
         "Response>";
}
// A rejection in the ABRASF message list; the tests that look only at the request use it to let
// the operation finish.
const std::string kErro = "<ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo><Mensagem>Recusado</Mensagem>"
                          "</MensagemRetorno></ListaMensagemRetorno>";

}  // namespace

TEST(SiapSistemas, ServedForVersion203WithItsSettings) {
  Cenario s(Siap());
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderSiapSistemas203*>(s.c.Provider().get()), nullptr);
  TVexaNFSeProviderSiapSistemas203& p = Provedor(s);
  const TConfigGeral& g = p.ConfigGeral();
  EXPECT_FALSE(g.ConsultaNFSe);
  const TVexaNFSeXServicosDispobilizados& sd = g.ServicosDisponibilizados();
  // Joined with &&, so all five must be on; the next check joins the other five with ||, so a
  // single one switched on fails it. MissingAliasAndMissingOperations expects X999 for that second
  // group.
  EXPECT_TRUE(sd.EnviarLoteAssincrono && sd.EnviarLoteSincrono && sd.EnviarUnitario && sd.ConsultarLote &&
              sd.CancelarNfse);
  EXPECT_FALSE(sd.ConsultarRps || sd.ConsultarFaixaNfse || sd.ConsultarServicoPrestado ||
               sd.ConsultarServicoTomado || sd.SubstituirNfse);
  EXPECT_FALSE(p.ConfigAssinar().IncluirURI);
  EXPECT_FALSE(p.ConfigAssinar().Rps || p.ConfigAssinar().LoteRps || p.ConfigAssinar().CancelarNFSe);
  EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "");
  // This is the version written in the lot, not the 2.03 of the header checked next.
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.00");
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, kCabecalho);
  EXPECT_FALSE(p.ConfigSchemas().Validar);

  // The same family registered with version 2.00 has no provider class: Provider() gives null and
  // does not fall back to the 2.03 one.
  Cenario outra(Siap());
  // These lines describe the municipality and replace the scenario's own; the municipality code is
  // set only after them.
  outra.c.Configuracoes().WebServices().Params = {"[9999901]", "Nome=Cidade Teste", "UF=SP",
                                                  "Provedor=SiapSistemas", "Versao=2.00"};
  outra.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
  EXPECT_EQ(outra.c.Provider(), nullptr);
}

// Each operation against its golden text in both environments (only the address
// differs): the procedure with the header and the message unchanged, the alias's
// namespace and action.
TEST(SiapSistemas, GoldenRequestsOfTheFiveOperations) {
  struct Caso {
    TMetodo metodo;
    const char* procedimento;
    const char* acao;
    const char* tag;
    const char* raiz;
    const char* golden;
  };
  // Tag is the answer element inside the procedure's Response, and raiz the root of the message
  // sent. The cancellation is the only row whose root has no "nfse:" prefix.
  const std::vector<Caso> casos = {
      {tmRecepcionar, "RecepcionarLoteRps.Execute", "ARECEPCIONARLOTERPS.Execute", "Enviarloterpsresposta",
       "nfse:Enviarloterpsenvio", "siapsistemas_lote.xml"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono.Execute", "ARECEPCIONARLOTERPSSINCRONO.Execute",
       "Enviarloterpssincronoresposta", "nfse:Enviarloterpssincronoenvio", "siapsistemas_lote_sincrono.xml"},
      {tmGerar, "GerarNfse.Execute", "AGERARNFSE.Execute", "Gerarnfseresposta", "nfse:Gerarnfseenvio",
       "siapsistemas_gerar.xml"},
      {tmConsultarLote, "ConsultarLoteRps.Execute", "ACONSULTARLOTERPS.Execute", "Consultarloterpsresposta",
       "nfse:Consultarloterpsenvio", "siapsistemas_consultar_lote.xml"},
      {tmCancelarNFSe, "CancelarNfse.Execute", "ACANCELARNFSE.Execute", "Cancelarnfseresposta", "CancelarNfseEnvio",
       "siapsistemas_cancelar.xml"},
  };
  for (bool producao : {true, false}) {
    for (const Caso& k : casos) {
      // Keeps a pointer into the operations table past the loop, so the table must outlive it. The
      // ASSERT after the loop catches a method the table does not hold.
      const OperacaoComponente* op = nullptr;
      for (const OperacaoComponente& o : OperacoesABRASFv2())
        if (o.Metodo == k.metodo) op = &o;
      ASSERT_NE(op, nullptr);
      SCOPED_TRACE(std::string(op->Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Siap(producao));
      s.Responder(Resposta(k.procedimento, k.tag, kErro));
      op->Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op->Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      // For the unitary send this gives "ARPSaction/AGERARNFSE.Execute".
      EXPECT_EQ(req.Header("SOAPAction"), std::string("ARPSaction/") + k.acao);
      // The prefix nfse is bound to the service's namespace on the envelope, while the message
      // root declares the ABRASF namespace as its default; both have to be present.
      EXPECT_NE(InicioEnvelope(req.Body).find("xmlns:nfse=\"ARPS\""), std::string::npos);
      // Header and message follow each other directly inside the procedure, without escaping or a
      // wrapper element. The comparison is exact, so even added white space fails it.
      EXPECT_EQ(CorpoSoap(req.Body),
                "<nfse:" + std::string(k.procedimento) + ">" + kCabecalho + r.ArquivoEnvio + "</nfse:" +
                    k.procedimento + ">");
      // rfind with position 0 matches only at the start of the text, so this checks that the
      // message opens with the root and its namespace.
      EXPECT_EQ(r.ArquivoEnvio.rfind("<" + std::string(k.raiz) + " xmlns=\"" + kAbrasf + "\">", 0), 0u)
          << r.ArquivoEnvio;
      ConferirGolden(k.golden, req.Body);
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E4", "Recusado"}));
      // Agrees with the signing settings, which are all off: no message may have passed through
      // the signer.
      EXPECT_TRUE(s.Assinados.empty());
    }
  }
}

// The family's lot: lot number 15, the issuer's document inside "Cnpj" (a CPF as "Cpf"),
// its registration when set, Id and Versao after the RPS list.
TEST(SiapSistemas, OwnLot) {
  struct Caso {
    std::string documento, inscricao, prestador;
  };
  // A document of 14 digits goes into an inner Cnpj and one of 11 digits into Cpf, both inside an
  // outer element that is named Cnpj in either case. An empty registration drops
  // InscricaoMunicipal altogether instead of leaving it empty.
  const std::vector<Caso> casos = {
      {"11222333000181", "12345", "<Cnpj><Cnpj>11222333000181</Cnpj></Cnpj><InscricaoMunicipal>12345"
                                  "</InscricaoMunicipal>"},
      {"12345678909", "", "<Cnpj><Cpf>12345678909</Cpf></Cnpj>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.documento);
    Cenario s(Siap());
    s.c.Configuracoes().Geral().Emitente().CNPJ = k.documento;
    s.c.Configuracoes().Geral().Emitente().InscMun = k.inscricao;
    s.NovaNota("10");
    s.NovaNota("11");
    s.Responder(Resposta("RecepcionarLoteRps.Execute", "Enviarloterpsresposta", kErro));
    s.c.Emitir("15", meLoteAssincrono, false);
    const std::string& envio = s.c.WebService().Emite().ArquivoEnvio;
    // Ends in an open "<Rps", so attributes of the first RPS do not matter here. The quantity 2
    // comes from the two notes added above.
    const std::string inicio = "<nfse:Enviarloterpsenvio xmlns=\"" + kAbrasf +
                               "\"><LoteRps><NumeroLote>15</NumeroLote>" + k.prestador +
                               "<QuantidadeRps>2</QuantidadeRps><ListaRps><Rps";
    EXPECT_EQ(envio.rfind(inicio, 0), 0u) << envio;
    // The Id joins "Lote_" and the lot number, so lot 15 gives Lote_15.
    EXPECT_TRUE(envio.ends_with("</ListaRps><Id>Lote_15</Id><Versao>2.00</Versao></LoteRps>"
                                "</nfse:Enviarloterpsenvio>"))
        << envio;
  }
}

// A test send builds the RPS list directly in the root; the service has no such
// operation (X999).
TEST(SiapSistemas, TestSendBuildsTheListUnderTheRootAndRecordsX999) {
  Cenario s(Siap());
  s.NovaNota("10");
  s.c.Emitir("15", meTeste, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ArquivoEnvio.rfind("<nfse:Enviarloterpsenvio xmlns=\"" + kAbrasf + "\"><Rps", 0), 0u)
      << r.ArquivoEnvio;
  // The search is case-sensitive: the root "Enviarloterpsenvio" does not match, only a real
  // LoteRps or a name containing it in that spelling would.
  EXPECT_EQ(r.ArquivoEnvio.find("LoteRps"), std::string::npos);
  // The message is built and kept in ArquivoEnvio before the error is recorded, so a test send
  // leaves something to inspect although no request goes out.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// Without the alias nothing is sent and the error names the key; the operations the
// service lacks end in X999 naming them.
TEST(SiapSistemas, MissingAliasAndMissingOperations) {
  // An absent parameter and a key with nothing after the colon must behave alike.
  for (const char* params : {"", "AliasCidade:"}) {
    SCOPED_TRACE(params);
    Cenario s(Siap(true, params));
    s.c.ConsultarLoteRps("PROT1");
    const std::vector<Item> erros = Itens(s.c.WebService().ConsultaLoteRps().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find("AliasCidade"), std::string::npos) << erros[0].Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  const std::vector<std::pair<TMetodo, std::string>> faltam = {
      {tmConsultarNFSePorRps, "Consultar NFSe Por RPS"},
      {tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa"},
      {tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe"},
      {tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe"},
      {tmSubstituirNFSe, "Substituir NFSe"}};
  for (const auto& [metodo, nome] : faltam) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      if (op.Metodo != metodo) continue;
      SCOPED_TRACE(op.Nome);
      Cenario s(Siap());
      op.Executar(s);
      // The whole list is compared, so X999 has to be the only error. For the replacement the text
      // reads "Serviço Substituir NFSe não implementado para este provedor."
      EXPECT_EQ(Itens(op.Resposta(s).Erros()),
                (std::vector<Item>{
                    {"X999", "Serviço " + nome + " não implementado para este provedor."}}));
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

TEST(SiapSistemas, LotAnswerAndCancellationAnswerRead) {
  Cenario s(Siap());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps.Execute", "Enviarloterpsresposta",
                       "<NumeroLote>15</NumeroLote><DataRecebimento>2024-03-15T10:31:00</DataRecebimento>"
                       "<Protocolo>P15</Protocolo>"));
  s.c.Emitir("15", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // An accepted lot has no error at all, and the protocol is read from directly under the answer
  // element.
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "P15");

  Cenario c(Siap());
  c.Responder(Resposta("CancelarNfse.Execute", "Cancelarnfseresposta",
                       "<RetCancelamento><NfseCancelamento><Confirmacao><DataHora>2024-03-15T10:31:00</DataHora>"
                       "</Confirmacao></NfseCancelamento></RetCancelamento>"));
  // Number and cancellation code are enough here; the other fields stay at their defaults.
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  c.c.CancelarNFSe(inf);
  EXPECT_EQ(CodigosErro(c.c.WebService().CancelaNFSe()), std::vector<std::string>{});
  // A date of 0 is what an unread DataHora would leave, so this shows that the confirmation was
  // found, without fixing its exact value.
  EXPECT_GT(c.c.WebService().CancelaNFSe().RetCancelamento().DataHora, 0);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

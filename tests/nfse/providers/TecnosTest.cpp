// The Tecnos family over the recording transport: its settings and tables, the operations
// wrapped in "remessa" with the action on the default service namespace, the lot and
// cancellation Ids, the issuer's name in the two queries, the cancellation request, the
// send answer read through "tcCompNfse", the "A0000" alerts, and its RPS layout written,
// read and written again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Tecnos.Provider.hpp"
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

struct TRelogioFixo : platform::IVexaClock {
  TDateTime Now() override { return EncodeDateTime(2026, 3, 10, 9, 30, 0, 0); }
};
TRelogioFixo Relogio2026;

OpcoesCenario Tecnos(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Tecnos";
  o.Versao = "2.01";
  o.Producao = Producao;
  return o;
}

TVexaNFSeProviderTecnos201& Provedor(Cenario& s) {
  auto& p = dynamic_cast<TVexaNFSeProviderTecnos201&>(*s.c.Provider());
  p.Relogio = &Relogio2026;
  return p;
}

std::string Envolvida(const std::string& Resultado, const std::string& Conteudo) {
  return "<" + Resultado + " xmlns=\"http://tempuri.org/\">" + EscaparTextoXml(Conteudo) + "</" + Resultado + ">";
}

struct LinhaTecnos {
  TMetodo Metodo;
  std::string Operacao, Resultado, Resposta;
};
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

TEST(Tecnos, FamilySettingsAndTables) {
  for (TVersaoNFSe v : {ve100, ve200, ve201, ve204}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proTecnos, v));
  Cenario s(Tecnos());
  TVexaNFSeProviderTecnos201& p = Provedor(s);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "20.01");
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().DocElemento, "tcDeclaracaoPrestacaoServico");
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().InfElemento, "InfDeclaracaoPrestacaoServico");
  EXPECT_TRUE(p.ConfigAssinar().Rps);
  EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().LoteRps);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
  EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().SubstituirNfse);
  EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
  EXPECT_EQ(p.ConfigSchemas().Recepcionar, "***");
  EXPECT_EQ(p.ConfigSchemas().RecepcionarSincrono, "EnviarLoteRpsSincronoEnvio.xsd");
  EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "GeracaoNFSe.xsd");

  const std::vector<std::pair<TnfseRegimeEspecialTributacao, std::string>> regimes = {
      {retNenhum, "0"}, {retMicroempresaMunicipal, "1"}, {retEstimativa, "2"}, {retSociedadeProfissionais, "3"},
      {retCooperativa, "4"}, {retMicroempresarioIndividual, "5"}, {retMicroempresarioEmpresaPP, "6"}};
  for (const auto& [r, t] : regimes) {
    EXPECT_EQ(p.RegimeEspecialTributacaoToStr(r), t);
    bool ok = false;
    EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, t), r);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(p.RegimeEspecialTributacaoToStr(retLucroReal), "");
  EXPECT_EQ(p.RegimeEspecialTributacaoDescricao(retMicroempresarioIndividual), "5 - Microempresário Individual (MEI)");
  bool ok = true;
  EXPECT_EQ(p.StrToRegimeEspecialTributacao(ok, "9"), retNenhum);
  EXPECT_FALSE(ok);

  const std::vector<std::pair<TnfseResponsavelRetencao, std::string>> resp = {
      {rtNenhum, "1"}, {rtTomador, "2"}, {rtIntermediario, "3"}};
  for (const auto& [r, t] : resp) {
    EXPECT_EQ(p.ResponsavelRetencaoToStr(r), t);
    bool ok2 = false;
    EXPECT_EQ(p.StrToResponsavelRetencao(ok2, t), r);
    EXPECT_TRUE(ok2);
  }
  EXPECT_EQ(p.ResponsavelRetencaoToStr(rtPrestador), "");
  EXPECT_EQ(p.ResponsavelRetencaoDescricao(rtIntermediario), "3 - Intermediário");
  ok = true;
  EXPECT_EQ(p.StrToResponsavelRetencao(ok, "0"), rtNenhum);
  EXPECT_FALSE(ok);
}

// Every offered operation: its element in the default service namespace holding
// "remessa" with the message escaped, the action that namespace + the element, the
// answer found under the result element.
TEST(Tecnos, OperationsWrappedInRemessa) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      const LinhaTecnos* l = nullptr;
      for (const LinhaTecnos& x : Linhas())
        if (x.Metodo == op.Metodo) l = &x;
      if (l == nullptr || op.Metodo == tmCancelarNFSe) continue;  // the motive: CancellationRequest
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Tecnos(producao));
      Provedor(s);
      s.Responder(Envolvida(l->Resultado, RespostaComErro(l->Resposta, "E1", "Falhou")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "http://tempuri.org/" + l->Operacao);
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
  const std::string id = "12026112223330001810000000000000015";
  EXPECT_EQ(id.size(), 35u);
  EXPECT_NE(r.ArquivoEnvio.find("<LoteRps Id=\"" + id + "\" versao=\"20.01\">"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_NE(r.ArquivoEnvio.find("<Rps><tcDeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico xmlns=\"" +
                                std::string(NameSpaceABRASFv2) + "\" Id=\"1112223330001810000000000000010\">"),
            std::string::npos)
      << r.ArquivoEnvio;
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"tcDeclaracaoPrestacaoServico|InfDeclaracaoPrestacaoServico"}));
  // The answer under its older name is read as the synchronous answer.
  EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E1", "Falhou"}));
}

namespace {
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
  s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                        RespostaSincrona(CompNfse("321", "10") + CompNfse("322", "11", false))));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(r.Resumos().Count(), 1);
  EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "321");
  EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "10");
  EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

// A later note without "Rps" is looked up by its own NFS-e number, never with the RPS of
// the note before it; messages coded "A0000" are alerts only, and the alert list is read.
TEST(Tecnos, NotesWithoutRpsAndA0000Alerts) {
  Cenario s(Tecnos());
  Provedor(s);
  s.NovaNota("10");
  const std::string msgs =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>A0000</Codigo><Mensagem>Processado</Mensagem>"
      "</MensagemRetorno></ListaMensagemRetorno><ListaMensagemAlertaRetorno><MensagemRetorno><Codigo>W1</Codigo>"
      "<Mensagem>Aviso</Mensagem></MensagemRetorno></ListaMensagemAlertaRetorno>";
  s.Responder(Envolvida("mEnvioLoteRPSSincronoComRetornoListaResult",
                        RespostaSincrona(CompNfse("321", "10") + CompNfse("400", ""), msgs)));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"A0000", "Processado"}, {"W1", "Aviso"}}));
  ASSERT_EQ(r.Resumos().Count(), 2);
  EXPECT_EQ(r.Resumos().Items(1).NumeroRps, "");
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
    e.RazSocial = "Café & Cia";
    if (!comIM) e.InscMun.clear();
    const std::string im = comIM ? "<InscricaoMunicipal>12345</InscricaoMunicipal>" : "";
    const std::string prestador = "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><RazaoSocial>Cafe &amp; "
                                  "Cia</RazaoSocial>" + im + "</Prestador>";
    s.Responder(Envolvida("mConsultaLoteRPSResult", RespostaComErro("ConsultarLoteRpsResposta", "E1", "x")));
    s.c.ConsultarLoteRps("PROT1");
    EXPECT_NE(s.c.WebService().ConsultaLoteRps().ArquivoEnvio.find(prestador + "<Protocolo>PROT1</Protocolo>"),
              std::string::npos)
        << s.c.WebService().ConsultaLoteRps().ArquivoEnvio;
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
  inf.CodMunicipio = 3550308;
  s.c.CancelarNFSe(inf);
  const std::string& env = s.c.WebService().CancelaNFSe().ArquivoEnvio;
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

}  // namespace vexa::teste

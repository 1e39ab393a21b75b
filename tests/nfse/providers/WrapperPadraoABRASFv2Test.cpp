// The families on the standard ABRASF version 2 SOAP wrapper (ADPM, Futurize, GestaoISS,
// GovDigital, SH3, Virtual) over the recording transport: every operation in both
// environments (address, action, envelope declarations, body, answer walk), the client
// certificate, and canned answers (an error, an L000 alert, an issued NFS-e kept as
// received).
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";
const std::string kNsServico = "http://nfse.abrasf.org.br";

struct LinhaOperacao {
  TMetodo Metodo;
  std::string Operacao, Resposta, AcaoVirtual;
};

const std::vector<LinhaOperacao>& Operacoes() {
  static const std::vector<LinhaOperacao> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "RECEPCIONARLOTERPS"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "RECEPCIONARLOTERPSSINCRONO"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "GERARNFSE"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "CONSULTARLOTERPS"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta", "CONSULTARNFSEFAIXA"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "CONSULTARNFSEPORRPS"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "CONSULTARNFSESERVICOPRESTADO"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "CONSULTARNFSESERVICOTOMADO"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "CANCELARNFSE"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "SUBSTITUIRNFSE"},
  };
  return t;
}

const LinhaOperacao& Linha(TMetodo m) {
  for (const LinhaOperacao& l : Operacoes())
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

struct Familia {
  const char* Provedor;
  const char* Versao;
  std::string VersaoCabecalho;
  bool Virtual = false;          // the Virtual actions and the "return" answer element
  bool Certificado = true;       // the client certificate presented on the connection
  std::string Params = {};       // the catalogue's Params (none by default)
  bool LoteSincronoAssincrono = false;  // Futurize: the synchronous lot as the asynchronous one
};

const std::vector<Familia>& Familias() {
  static const std::vector<Familia> f = {
      {"ADPM", "2.03", "2.03"},
      {"Futurize", "2.02", "2.02", false, false, "", true},
      {"GestaoISS", "2.02", "2.02"},
      {"GovDigital", "2.00", "2.00"},
      {"GovDigital", "2.01", "2.00"},
      {"SH3", "2.00", "2.00", false, true, "ResponseTag:outputXML"},
      {"Virtual", "2.02", "2.02", true, false},
  };
  return f;
}

OpcoesCenario Opcoes(const Familia& f, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = f.Provedor;
  o.Versao = f.Versao;
  o.Params = f.Params;
  o.Producao = Producao;
  return o;
}

// The answer element the family's service reads for the operation.
std::string RespostaABRASF(const Familia& f, TMetodo m) {
  if (f.LoteSincronoAssincrono && m == tmRecepcionarSincrono) return "EnviarLoteRpsResposta";
  if (f.Virtual && m == tmConsultarNFSePorFaixa) return "ConsultarNfsePorFaixaResposta";
  return Linha(m).Resposta;
}

// The service's answer: the ABRASF answer escaped inside outputXML ("return" around it
// for Virtual) inside the operation's answer element.
std::string RespostaServico(const Familia& f, TMetodo m, const std::string& abrasf) {
  const std::string saida = "<outputXML>" + EscaparTextoXml(abrasf) + "</outputXML>";
  const std::string op = "nfse:" + Linha(m).Operacao + "Response";
  return "<" + op + " xmlns:nfse=\"" + kNsServico + "\">" + (f.Virtual ? "<return>" + saida + "</return>" : saida) +
         "</" + op + ">";
}

std::string Rotulo(const Familia& f) { return std::string(f.Provedor) + " " + f.Versao; }

}  // namespace

TEST(WrapperPadraoABRASFv2, EveryOperationInBothEnvironments) {
  for (const Familia& f : Familias()) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        SCOPED_TRACE(Rotulo(f) + " " + op.Nome + (producao ? " producao" : " homologacao"));
        Cenario s(Opcoes(f, producao));
        const LinhaOperacao& l = Linha(op.Metodo);
        s.Responder(RespostaServico(f, op.Metodo, RespostaComErro(RespostaABRASF(f, op.Metodo), "E160", "Teste")));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);

        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), f.Virtual ? kNsServico + "action/awsnfsebarradogarcas." + l.AcaoVirtual
                                                       : kNsServico + "/" + l.Operacao);
        EXPECT_EQ(InicioEnvelope(req.Body),
                  "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:nfse=\"" +
                      kNsServico + "\">");
        EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
        EXPECT_EQ(s.c.SSL().UseCertificateHTTP, f.Certificado);
        // ADPM: the authorisation key as it is configured, no scheme word.
        EXPECT_EQ(req.HasHeader("Authorization"), f.Provedor == std::string("ADPM"));
        if (req.HasHeader("Authorization")) {
          EXPECT_EQ(req.Header("Authorization"), "chave-autoriz");
        }

        const std::string v = f.VersaoCabecalho;
        const std::string envio =
            f.LoteSincronoAssincrono && op.Metodo == tmRecepcionarSincrono ? "EnviarLoteRpsEnvio" : op.Envio;
        const std::string corpo = CorpoSoap(req.Body);
        const std::string inicio = "<nfse:" + l.Operacao + "Request><nfseCabecMsg>&lt;cabecalho versao=\"" + v +
                                   "\" xmlns=\"" + kNsABRASF + "\"&gt;&lt;versaoDados&gt;" + v +
                                   "&lt;/versaoDados&gt;&lt;/cabecalho&gt;</nfseCabecMsg><nfseDadosMsg>&lt;" + envio +
                                   " ";
        EXPECT_EQ(corpo.substr(0, inicio.size()), inicio) << corpo;
        const std::string fim = "&gt;</nfseDadosMsg></nfse:" + l.Operacao + "Request>";
        ASSERT_GE(corpo.size(), fim.size());
        EXPECT_EQ(corpo.substr(corpo.size() - fim.size()), fim);
        // Parsed once, the message is the one built.
        EXPECT_EQ(TextoEm(req.Body, {"Body", l.Operacao + "Request", "nfseDadosMsg"}).substr(0, envio.size() + 1),
                  "<" + envio);

        // The canned answer reached the base reading through the clean-up and the walk.
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_FALSE(r.Sucesso);
        ASSERT_GT(r.Erros().Count(), 0);
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste", ""}));
      }
    }
  }
}

// An L000 message is an alert: the lot is received, its protocol read.
TEST(WrapperPadraoABRASFv2, L000MessageIsAnAlert) {
  for (const Familia& f : Familias()) {
    SCOPED_TRACE(Rotulo(f));
    Cenario s(Opcoes(f));
    s.NovaNota();
    s.Responder(RespostaServico(
        f, tmRecepcionar,
        "<EnviarLoteRpsResposta xmlns=\"" + kNsABRASF + "\"><NumeroLote>1</NumeroLote><DataRecebimento>"
            "2024-03-15T10:31:00</DataRecebimento><Protocolo>P-77</Protocolo><ListaMensagemRetorno><MensagemRetorno>"
            "<Codigo>L000</Codigo><Mensagem>Lote recebido</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
            "</EnviarLoteRpsResposta>"));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"L000", "Lote recebido", ""}}));
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "P-77");
  }
}

// An issued NFS-e in the synchronous lot's answer is read and saved as received.
TEST(WrapperPadraoABRASFv2, IssuedInvoiceIsReadAndSavedAsReceived) {
  for (const Familia& f : Familias()) {
    SCOPED_TRACE(Rotulo(f));
    ConferirRespostaIntacta(Opcoes(f), {[&f](const std::string& abrasf, const auto& assinar) {
                              return EnvelopeResposta(RespostaServico(f, tmRecepcionarSincrono, assinar(abrasf)));
                            }});
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

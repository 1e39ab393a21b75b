// What the families do with the RPS numbers the layouts allow (15 digits, beyond the
// 32-bit range) and how an answer's NFS-e finds the invoice it was sent from: the lot
// query of the ABRASF names the emitter uses, the families that read, write or take such
// a number on their own, and a real answer whose series differs in case from the one sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

constexpr const char* kRps15 = "123456789012345";

OpcoesCenario Familia(const std::string& AProvedor, const std::string& AVersao = "") {
  OpcoesCenario o;
  o.Provedor = AProvedor;
  o.Versao = AVersao;
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// The lot query of every ABRASF name of the emitter: the NFS-e of RPS 123456789012345
// (and of 2147483648, one past the 32-bit range) goes into the invoice sent from it.
TEST(CasamentoRps, LotQueryOfTheAbrasfNamesLandsAFifteenDigitRpsInItsInvoice) {
  struct Caso {
    const char* provedor;
    const char* versao;
    int layout;  // ABRASF 1 or 2
  };
  const std::vector<Caso> casos = {
      {"SimplISS", "1.00", 1}, {"Betha", "1.00", 1},    {"ISSRio", "1.00", 1},   {"Publica", "1.00", 1},
      {"WebISS", "1.00", 1},   {"ISSNet", "1.00", 1},   {"Coplan", "2.01", 2},   {"Fiorilli", "2.00", 2},
      {"Saatri", "2.03", 2},   {"WebISS", "2.02", 2},   {"ISSNet", "2.04", 2},   {"Betha", "2.02", 2},
  };
  for (const Caso& k : casos) {
    for (const std::string rps : {kRps15, "2147483648"}) {
      SCOPED_TRACE(std::string(k.provedor) + " " + k.versao + " RPS " + rps);
      Cenario s(Familia(k.provedor, k.versao));
      s.NovaNota(rps);
      const TNotaFiscal* enviada = s.c.NotasFiscais().Items(0);
      TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
      r.Clear();
      r.Protocolo = "PROT1";
      r.ArquivoRetorno = "<ConsultarLoteRpsResposta><SituacaoLoteRps>4</SituacaoLoteRps><Situacao>4</Situacao>"
                         "<ListaNfse>" +
                         testsupport::CompNfseTeste("321", rps, k.layout, "", false) +
                         "</ListaNfse></ConsultarLoteRpsResposta>";
      Provedor(s).TratarRetornoConsultaLoteRps(r);
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
      ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
      EXPECT_EQ(s.c.NotasFiscais().Items(0), enviada);
      EXPECT_EQ(enviada->NFSe().Numero, "321");
      EXPECT_EQ(enviada->NFSe().IdentificacaoRps.Numero, rps);
    }
  }
}

// The families that took an RPS or NFS-e number as a 32-bit number on their own: each
// keeps a number beyond 2,147,483,647 whole.
TEST(CasamentoRps, FamiliesOfTheirOwnKeepNumbersBeyondThirtyTwoBits) {
  struct Caso {
    const char* nome;
    OpcoesCenario opcoes;
    std::function<void(Cenario&)> conferir;
  };
  OpcoesCenario equiplano = Familia("Equiplano");
  equiplano.Params = "CodigoCidade:23";
  equiplano.XMLNameSpace = {"http://www.equiplano.com.br/esnfs", "http://www.equiplano.com.br/esnfs"};
  OpcoesCenario giap = Familia("Giap", "1.00");
  giap.WSChaveAutoriz = "chave";
  OpcoesCenario nfeletronica = Familia("NFEletronica");
  nfeletronica.NameSpace = {"http://servico.teste/", "http://servico.teste/"};
  nfeletronica.XMLNameSpace = {"http://nfse.teste/", "http://nfse.teste/"};
  const std::vector<Caso> casos = {
      // The RPS number written into the RPS (up to 15 digits in Equiplano, 11 in Giap).
      {"Equiplano writes nrRps", equiplano,
       [](Cenario& s) {
         s.NovaNota(kRps15);
         const std::string xml = RemoverDeclaracaoXML(s.c.NotasFiscais().Items(0)->GerarXML());
         EXPECT_EQ(TextoEm(xml, {"nrRps"}), kRps15) << xml;
       }},
      {"Giap writes numeroRps", giap,
       [](Cenario& s) {
         s.NovaNota("12345678901");
         const std::string xml = RemoverDeclaracaoXML(s.c.NotasFiscais().Items(0)->GerarXML());
         EXPECT_EQ(TextoEm(xml, {"dadosPrestador", "numeroRps"}), "12345678901") << xml;
       }},
      // The NFS-e number the upload answers with.
      {"NFEletronica reads the number of its upload answer", nfeletronica,
       [](Cenario& s) {
         s.NovaNota("10");
         s.Responder("<UploadArquivoResponse xmlns=\"http://servico.teste/\"><UploadArquivoResult>2147483648"
                     "</UploadArquivoResult></UploadArquivoResponse>");
         s.c.Emitir("15", meLoteAssincrono, false);
         const TNFSeEmiteResponse& r = s.c.WebService().Emite();
         EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
         EXPECT_EQ(r.NumeroNota, "2147483648");
       }},
      // An issued NFS-e (a number) is no RPS: the series of the RPS is not replaced.
      {"Simple reads an NFS-e numbered beyond 32 bits", Familia("Simple"),
       [](Cenario& s) {
         TNFSe n;
         n.IdentificacaoRps.Serie = "R";
         TtpXML tipo = txmlRPS;
         std::string tratado;
         ASSERT_TRUE(Provedor(s).LerXML("<Nota><iRecibo>10</iRecibo><iNota>2147483648</iNota><sSerie>A</sSerie></Nota>",
                                        n, tipo, tratado));
         EXPECT_EQ(n.Numero, "2147483648");
         EXPECT_EQ(n.IdentificacaoRps.Serie, "R");
       }},
      // A cancellation by RPS number carries the whole number.
      {"AssessorPublico cancels RPS 123456789012345", Familia("AssessorPublico"),
       [](Cenario& s) {
         s.c.Configuracoes().WebServices().Params.push_back("ProNameSpace=nfse");
         s.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
         TInfCancelamento inf;
         inf.NumeroNFSe = "2024000123";
         inf.NumeroRps = 123456789012345;
         inf.NumeroLote = "77";
         inf.MotCancelamento = "Erro de digitacao";
         s.c.CancelarNFSe(inf);
         const std::string& envio = s.c.WebService().CancelaNFSe().ArquivoEnvio;
         EXPECT_NE(envio.find("<SEQUENCIA>123456789012345</SEQUENCIA>"), std::string::npos) << envio;
       }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(k.opcoes);
    k.conferir(s);
  }
}

// A real lot answer of SimplISS states RPS 10 of series "SN", type 1: it lands in the
// invoice sent as series "sn" and in the one sent without a type, through the family's
// whole road (transport, envelope, reader); a series that differs still does not.
TEST(CasamentoRps, RealAnswerLandsInTheInvoiceWhoseSeriesDiffersInCaseOrWhoseTypeIsUnstated) {
  const std::string amostra = "samples/simpliss_v1/br_nfe_responses/consulta_lote_rps/nfse_simple.xml";
  QV_REQUIRE_SHARED(amostra);
  struct Caso {
    const char* nome;
    std::string serie;
    TTipoRPS tipo;
    bool casa;
  };
  const std::vector<Caso> casos = {
      {"series in lower case", "sn", trRPS, true},
      {"series with blanks", " Sn ", trRPS, true},
      {"type unstated", "SN", trNone, true},
      {"another series", "NF", trRPS, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Familia("SimplISS"));
    TNFSe& n = s.NovaNota("10");
    n.IdentificacaoRps.Serie = k.serie;
    n.IdentificacaoRps.Tipo = k.tipo;
    n.Prestador.IdentificacaoPrestador.CpfCnpj = "23.020.443/0001-40";
    s.ResponderTexto(testsupport::ReadFile(testsupport::SharedDir() / amostra));
    s.c.ConsultarLoteRps("PROT1");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), std::vector<std::string>{});
    const TNotasFiscais& notas = s.c.NotasFiscais();
    ASSERT_EQ(notas.Count(), k.casa ? 1 : 2);
    EXPECT_EQ(notas.Items(0)->NFSe().Numero, k.casa ? "4" : "");
    EXPECT_EQ(notas.Items(notas.Count() - 1)->NFSe().Numero, "4");
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

// What the Libre family does of its own: settings, the lot and RPS without Id, version
// attribute or signature, the writer's switches, the service's own error element for a
// send, a lot query and a cancellation, and the reader combining the provider's two
// groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Libre.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kMensagens = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
const std::string kInf = "InfDeclaracaoPrestacaoServico";

OpcoesCenario Libre(const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = "Libre";
  o.Versao = "2.04";
  o.Params = Params;
  o.NameSpace = {"urn:libre-pro", "urn:libre-hom"};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// The service's answer: ADocumento escaped in "return".
std::string Return(const std::string& Operacao, const std::string& ADocumento) {
  return "<ns2:" + Operacao + "Response xmlns:ns2=\"urn:libre-pro\"><return>" + EscaparTextoXml(ADocumento) +
         "</return></ns2:" + Operacao + "Response>";
}

// The service's own error element; ALista is the content of its ListaMensagemRetorno.
std::string ErroServico(const std::string& ALista, const std::string& ACodigo = "E10",
                        const std::string& AMensagem = "Lote invalido") {
  return "<ErroWebServiceResposta xmlns=\"" + kMensagens + "\"><ListaMensagemRetorno>" + ALista +
         "</ListaMensagemRetorno><CodigoErro>" + ACodigo + "</CodigoErro><MensagemErro>" + AMensagem +
         "</MensagemErro></ErroWebServiceResposta>";
}

}  // namespace

TEST(Libre, SettingsOfTheFamily) {
  for (const char* versao : {"2.04", "2.02", ""}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Libre();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderLibre204*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    const TVexaNFSeXServicosDispobilizados& d = p.ConfigGeral().ServicosDisponibilizados();
    EXPECT_FALSE(d.EnviarLoteSincrono || d.EnviarUnitario);
    EXPECT_TRUE(d.EnviarLoteAssincrono && d.ConsultarFaixaNfse && d.SubstituirNfse);
    EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
    EXPECT_EQ(p.ConfigGeral().Identificador, "");
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_FALSE(a.Rps || a.LoteRps || a.CancelarNFSe || a.RpsGerarNFSe || a.RpsSubstituirNFSe || a.SubstituirNFSe);
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kMensagens);
    EXPECT_EQ(p.ConfigMsgDados().CancelarNFSe().xmlns, kMensagens);
  }
}

// The lot: Prestador group, no version attribute, no Id, nothing signed; the RPS
// without Id; rate with two decimals whatever the Params; the taker's country code
// never written in its address (a foreign taker's EnderecoExterior, which the 2.04
// layout requires to name its country, is the base's).
TEST(Libre, LotAndRpsWithoutIdVersionOrSignature) {
  for (const char* params : {"", "Aliquota4Casas:"}) {
    SCOPED_TRACE(params);
    Cenario s(Libre(params));
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = 5;
    n.Tomador.Endereco.CodigoPais = 1058;
    s.Responder(Return("RecepcionarLoteRps", "<EnviarLoteRpsResposta xmlns=\"" + kMensagens +
                                                 "\"><NumeroLote>1</NumeroLote><Protocolo>P-1</Protocolo>"
                                                 "</EnviarLoteRpsResposta>"));
    s.c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.Protocolo, "P-1");
    const std::string& lote = r.ArquivoEnvio;
    EXPECT_EQ(lote.find("<EnviarLoteRpsEnvio xmlns=\"" + kMensagens + "\"><LoteRps><NumeroLote>1</NumeroLote>"
                        "<Prestador><CpfCnpj>"),
              0u)
        << lote;
    EXPECT_EQ(lote.find(" Id="), std::string::npos) << lote;
    EXPECT_EQ(lote.find("versao="), std::string::npos) << lote;
    EXPECT_EQ(lote.find("Signature"), std::string::npos);
    EXPECT_TRUE(s.Assinados.empty());
    EXPECT_EQ(TextoEm(lote, {"LoteRps", "ListaRps", "Rps", kInf, "Servico", "Valores", "Aliquota"}), "5.00");
    EXPECT_NE(lote.find("<TomadorServico>"), std::string::npos);
    EXPECT_EQ(TextoEm(lote, {"LoteRps", "ListaRps", "Rps", kInf, "TomadorServico", "Endereco", "Uf"}), "SP");
    EXPECT_EQ(lote.find("<CodigoPais>"), std::string::npos) << lote;
  }
}

// The service's own error element: with an empty list and CodigoErro it is the answer's
// one error (no protocol, no success), for a send, a lot query and a cancellation; with
// a filled list the list is read and CodigoErro ignored.
TEST(Libre, ServiceErrorElementBecomesTheError) {
  struct Caso {
    const char* nome;
    std::string operacao;
    std::string documento;
    std::vector<Item> erros;
  };
  const std::string filled =
      "<MensagemRetorno><Codigo>E4</Codigo><Mensagem>CNPJ invalido</Mensagem><Correcao>Corrija</Correcao>"
      "</MensagemRetorno>";
  const std::vector<Caso> casos = {
      {"envio, lista vazia", "RecepcionarLoteRps", ErroServico(""), {{"E10", "Lote invalido", ""}}},
      {"envio, lista vazia escrita curta", "RecepcionarLoteRps",
       "<ErroWebServiceResposta xmlns=\"" + kMensagens +
           "\"><ListaMensagemRetorno/><CodigoErro>E10</CodigoErro><MensagemErro>Lote invalido</MensagemErro>"
           "</ErroWebServiceResposta>",
       {{"E10", "Lote invalido", ""}}},
      {"envio, sem lista", "RecepcionarLoteRps",
       "<ErroWebServiceResposta><CodigoErro>E11</CodigoErro><MensagemErro>Falha</MensagemErro>"
       "</ErroWebServiceResposta>",
       {{"E11", "Falha", ""}}},
      {"envio, lista preenchida", "RecepcionarLoteRps", ErroServico(filled), {{"E4", "CNPJ invalido", "Corrija"}}},
      {"envio, dentro da resposta, lista preenchida", "RecepcionarLoteRps",
       "<EnviarLoteRpsResposta xmlns=\"" + kMensagens + "\">" + ErroServico(filled) + "</EnviarLoteRpsResposta>",
       {{"E4", "CNPJ invalido", "Corrija"}}},
      {"envio, dentro da resposta, lista vazia", "RecepcionarLoteRps",
       "<EnviarLoteRpsResposta xmlns=\"" + kMensagens + "\">" + ErroServico("") + "</EnviarLoteRpsResposta>",
       {{"E10", "Lote invalido", ""}}},
      {"consulta de lote", "ConsultarLoteRps", ErroServico(""), {{"E10", "Lote invalido", ""}}},
      {"cancelamento", "CancelarNfse", ErroServico("", "E79", "Nota ja cancelada"),
       {{"E79", "Nota ja cancelada", ""}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Libre());
    s.Responder(Return(k.operacao, k.documento));
    TNFSeWebserviceResponse* r = nullptr;
    if (k.operacao == "RecepcionarLoteRps") {
      s.NovaNota();
      s.c.Emitir("1", meAutomatico, false);
      r = &s.c.WebService().Emite();
      EXPECT_EQ(s.c.WebService().Emite().Protocolo, "");
    } else if (k.operacao == "ConsultarLoteRps") {
      s.c.ConsultarLoteRps("PROT1");
      r = &s.c.WebService().ConsultaLoteRps();
    } else {
      TInfCancelamento inf;
      inf.NumeroNFSe = "7";
      inf.CodCancelamento = "1";
      s.c.CancelarNFSe(inf);
      r = &s.c.WebService().CancelaNFSe();
    }
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::vector<Item> erros = Itens(r->Erros());
    ASSERT_FALSE(erros.empty());
    EXPECT_EQ(erros.front(), k.erros.front());
    // A send has nothing else to miss (a query or cancellation also misses its data).
    if (k.operacao == "RecepcionarLoteRps") {
      EXPECT_EQ(erros, k.erros);
    }
    EXPECT_FALSE(r->Sucesso);
  }
}

// The reader combines PrestadorServico (name, address, contact) and Prestador
// (identification); either may be missing.
TEST(Libre, ReaderCombinesTheProvidersTwoGroups) {
  const std::string servico =
      "<PrestadorServico><RazaoSocial>Salao &amp;amp; Cia</RazaoSocial><NomeFantasia>Salao</NomeFantasia>"
      "<Endereco><Endereco>Rua B</Endereco><Numero>2</Numero><Bairro>Centro</Bairro><CodigoMunicipio>3167202"
      "</CodigoMunicipio><Uf>MG</Uf><Cep>35700000</Cep></Endereco><Contato><Telefone>3133334444</Telefone>"
      "<Email>salao@teste.br</Email></Contato></PrestadorServico>";
  const std::string prestador =
      "<Prestador><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj><InscricaoMunicipal>998</InscricaoMunicipal></Prestador>";
  struct Caso {
    const char* nome;
    std::string grupos;
    std::string razao, municipio, email, cpfCnpj, im;
  };
  const std::vector<Caso> casos = {
      {"os dois", servico + prestador, "Salao & Cia", "3167202", "salao@teste.br", "12345678909", "998"},
      {"so Prestador", prestador, "", "", "", "12345678909", "998"},
      {"so PrestadorServico", servico, "Salao & Cia", "3167202", "salao@teste.br", "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Libre());
    const std::string xml =
        "<CompNfse xmlns=\"" + kMensagens + "\"><Nfse versao=\"2.04\"><InfNfse><Numero>55</Numero>"
        "<CodigoVerificacao>X1</CodigoVerificacao><DataEmissao>2026-03-10T10:00:00</DataEmissao>" +
        k.grupos +
        "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero>"
        "<Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><DataEmissao>2026-03-10</DataEmissao><Status>1</Status>"
        "</Rps><Competencia>2026-03-01</Competencia></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
        "</InfNfse></Nfse></CompNfse>";
    ASSERT_TRUE(s.c.NotasFiscais().LoadFromString(xml, false));
    const TNFSe& n = s.c.NotasFiscais().Items(s.c.NotasFiscais().Count() - 1)->NFSe();
    EXPECT_EQ(n.Numero, "55");
    EXPECT_EQ(n.Prestador.RazaoSocial, k.razao);
    EXPECT_EQ(n.Prestador.Endereco.CodigoMunicipio, k.municipio);
    EXPECT_EQ(n.Prestador.Contato.Email, k.email);
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, k.cpfCnpj);
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, k.im);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

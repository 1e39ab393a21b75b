// The ISSCampinas family's own layout (the DSF layout) over the recording transport: the
// factory and the embedded catalogue, the RPS as its writer writes it and its reader
// reads it, the lot and the requests as sent, the family's differences from ISSDSF (the
// signed text, "transacao", errors without code and description, the lot query), the
// schemas and signatures of what is sent and the canned answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSCampinas.Provider.hpp"
#include "ISSDSFProviderTestSupport.hpp"
#include "ISSDSFTestSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using namespace dsf;

constexpr int kCampinas = 3509502;  // TOM 6291

std::unique_ptr<Cenario> NovoCampinas(Opcoes op = {}) {
  op.Provedor = "ISSCampinas";
  op.Municipio = kCampinas;
  return Novo(op);
}

TVexaNFSeProviderISSCampinas& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderISSCampinas&>(*s.c.Provider());
}

struct Escrito {
  std::string Xml;
  std::string Texto;
};

// The invoice as the family's writer writes it, with its fixed-width text.
Escrito Escrever(Cenario& s, TNFSe& n, TVersaoNFSe Versao = ve100) {
  auto w = Provedor(s).CriarGeradorXml(n);
  EXPECT_NE(dynamic_cast<TNFSeW_ISSCampinas*>(w.get()), nullptr);
  w->VersaoNFSe = Versao;
  EXPECT_TRUE(w->GerarXml());
  return {w->Document().GetXml(), dynamic_cast<TNFSeW_ISSDSF&>(*w).TextoAssinatura()};
}

// The document read into a new invoice by the family's reader.
void Ler(Cenario& s, const std::string& Xml, TNFSe& n) {
  auto r = Provedor(s).CriarLeitorXml(n);
  EXPECT_NE(dynamic_cast<TNFSeR_ISSCampinas*>(r.get()), nullptr);
  r->IniParams = s.c.Configuracoes().Geral().PIniParams().get();
  r->Arquivo = Xml;
  EXPECT_TRUE(r->LerXml());
}

// ---------------------------------------------------------------------------------------
// Factory and catalogue

TEST(ISSCampinas, FactoryAndCatalogue) {
  for (const char* versao : {"", "1.00"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o;
    o.Provedor = "ISSCampinas";
    o.Versao = versao;
    Cenario s(o);
    auto* p = dynamic_cast<TVexaNFSeProviderISSCampinas*>(s.c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigGeral().ModoEnvio, meLoteSincrono);
    EXPECT_EQ(p->ConfigGeral().QuebradeLinha, "<br >");
    EXPECT_TRUE(p->ConfigAssinar().LoteRps && p->ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p->ConfigAssinar().ConsultarLote || p->ConfigAssinar().Rps);
    EXPECT_EQ(p->ConfigSchemas().ConsultarSeqRps, "ConsultaSeqRps.xsd");
  }
  OpcoesCenario o203;
  o203.Provedor = "ISSCampinas";
  o203.Versao = "2.03";
  Cenario s203(o203);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderISSCampinas203*>(s203.c.Provider().get()), nullptr);
  OpcoesCenario o101 = o203;
  o101.Versao = "1.01";
  Cenario s101(o101);
  EXPECT_EQ(s101.c.Provider(), nullptr);

  // The embedded catalogue's Campinas: the legacy DSF address, the "lot:" namespace.
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taProducao;
  c.Configuracoes().Geral().SetCodigoMunicipio(kCampinas);
  auto* p = dynamic_cast<TVexaNFSeProviderISSCampinas*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetWebServiceURL(tmRecepcionar), "http://issdigital.campinas.sp.gov.br/WsNFe2/LoteRps.jws");
  EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, kNameSpaceServico);
}

// Without the catalogue's namespace of the environment nothing is sent and the error
// names the key.
TEST(ISSCampinas, MissingNamespaceNamesTheCatalogueKey) {
  for (bool producao : {true, false}) {
    auto s = NovoCampinas({.Producao = producao, .ComNameSpace = false});
    Nota(*s);
    s->c.Emitir("5", meLoteAssincrono, false);
    const auto erros = Itens(s->c.WebService().Emite().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find(std::string("chave ") + (producao ? "ProNameSpace" : "HomNameSpace")),
              std::string::npos)
        << erros[0].Descricao;
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// ---------------------------------------------------------------------------------------
// The RPS

// The golden RPS of a typical invoice: "SerieRPS" "NF" while the digest's text has five
// blanks for the series, "SeriePrestacao" "99", no "CodigoServico" even for version
// 1.01, the digest the SHA-1 of the text.
TEST(ISSCampinas, GoldenRps) {
  auto s = NovoCampinas();
  TNFSe& n = Nota(*s);
  n.Servico.ItemListaServico = "07.02";
  const Escrito e = Escrever(*s, n);
  EXPECT_EQ(Trim(e.Xml), Golden("isscampinas_rps.xml"));
  EXPECT_EQ(e.Texto, std::string("00000370835") + "     " + "000000000046" + "20240305" + "T " + "N" + "N" +
                         "000000000020847" + "000000000002203" + "0620150100" + "11222333000181");
  EXPECT_EQ(TextoDe(e.Xml, "Assinatura"), TNFSeW_ISSDSF::CalcularAssinatura(e.Texto));
  EXPECT_EQ(TextoDe(e.Xml, "SerieRPS"), "NF");
  EXPECT_EQ(TextoDe(e.Xml, "SeriePrestacao"), "99");
  EXPECT_EQ(Escrever(*s, n, ve101).Xml, e.Xml);
  // A series of its own goes into both.
  n.IdentificacaoRps.Serie = "A1";
  const Escrito a1 = Escrever(*s, n);
  EXPECT_EQ(TextoDe(a1.Xml, "SerieRPS"), "A1");
  EXPECT_EQ(a1.Texto.substr(11, 5), "A1   ");
}

// Telephones, takers, values and deductions of the layout, each in the document and in
// the text whose digest is "Assinatura".
TEST(ISSCampinas, RpsCases) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    std::vector<std::pair<std::string, std::string>> Elementos;  // child of RPS, text
    std::string FimDoTexto;                                      // of the digest's text
  };
  const std::vector<Caso> casos = {
      {"11-digit telephone", [](TNFSe& n) { n.Prestador.Contato.Telefone = "(019) 3221-4455"; },
       {{"DDDPrestador", "019"}, {"TelefonePrestador", "32214455"}}, "11222333000181"},
      {"10-digit telephone", [](TNFSe& n) { n.Prestador.Contato.Telefone = "19 3221-4455"; },
       {{"DDDPrestador", "19"}, {"TelefonePrestador", "32214455"}}, "11222333000181"},
      {"9-digit telephone", [](TNFSe& n) { n.Prestador.Contato.Telefone = "9 8765-4321"; },
       {{"DDDPrestador", ""}, {"TelefonePrestador", "87654321"}}, "11222333000181"},
      {"CPF taker", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "529.982.247-25"; },
       {{"CPFCNPJTomador", "52998224725"}}, "00052998224725"},
      {"whole value of fifteen hundred",
       [](TNFSe& n) {
         n.Servico.Deducao.Clear();
         n.Servico.Valores.ValorDeducoes = 0;
         n.Servico.ItemServico.Clear();
         auto& i = *n.Servico.ItemServico.New();
         i.Descricao = "Pacote";
         i.Quantidade = 1;
         i.ValorUnitario = 1500;
         i.ValorTotal = 1500;
         n.Servico.Valores.ValorServicos = 1500;
       },
       {}, "000000000150000" + std::string("000000000000000") + "0620150100" + "11222333000181"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    auto s = NovoCampinas();
    TNFSe& n = Nota(*s);
    c.Mudar(n);
    const Escrito e = Escrever(*s, n);
    for (const auto& [nome, texto] : c.Elementos) EXPECT_EQ(TextoDe(e.Xml, nome), texto) << nome;
    EXPECT_TRUE(e.Texto.ends_with(c.FimDoTexto)) << e.Texto;
    EXPECT_EQ(TextoDe(e.Xml, "Assinatura"), TNFSeW_ISSDSF::CalcularAssinatura(e.Texto));
  }
  auto s = NovoCampinas();
  TNFSe& n = Nota(*s);
  n.Servico.ItemServico[0]->ValorTotal = 1500;
  n.Servico.ItemServico[1]->ValorTotal = 1500.5;
  const std::string xml = Escrever(*s, n).Xml;
  EXPECT_NE(xml.find("<ValorTotal>1500</ValorTotal>"), std::string::npos);
  EXPECT_NE(xml.find("<ValorTotal>1500.50</ValorTotal>"), std::string::npos);
  EXPECT_NE(xml.find("<TipoDeducao>Despesas com Subempreitada</TipoDeducao>"), std::string::npos);
}

// The reader: written, read, written again gives the same document; both spellings of
// the sub-contracting deduction; an RPS is cancelled only by "C".
TEST(ISSCampinas, ReaderOfTheRps) {
  auto s = NovoCampinas();
  TNFSe& n = Nota(*s);
  n.IdentificacaoRps.Serie = "A1";
  const std::string xml = Escrever(*s, n).Xml;
  TNFSe lida;
  Ler(*s, xml, lida);
  EXPECT_EQ(lida.tpXML, txmlRPS);
  EXPECT_EQ(lida.Servico.Deducao[1]->TipoDeducao, tdSubEmpreitada);
  EXPECT_EQ(lida.Servico.Valores.ValorServicos, 230.5);
  EXPECT_EQ(Escrever(*s, lida).Xml, xml);

  struct Caso {
    std::string Trecho;  // replaces "<SituacaoRPS>N</SituacaoRPS>"
    TStatusRPS Status;
  };
  for (const Caso& c : std::vector<Caso>{{"<SituacaoRPS>N</SituacaoRPS>", srNormal},
                                         {"<SituacaoRPS>C</SituacaoRPS>", srCancelado},
                                         {"<SituacaoRPS>c</SituacaoRPS>", srCancelado},
                                         {"<SituacaoRPS>X</SituacaoRPS>", srNormal},
                                         {"", srNormal}}) {
    SCOPED_TRACE(c.Trecho);
    TNFSe r;
    Ler(*s, FastStringReplace(xml, "<SituacaoRPS>N</SituacaoRPS>", c.Trecho, {}), r);
    EXPECT_EQ(r.StatusRps, c.Status);
  }
  TNFSe hifen;
  Ler(*s, FastStringReplace(xml, "Despesas com Subempreitada", "Despesas com Sub-empreitada", {}), hifen);
  EXPECT_EQ(hifen.Servico.Deducao[1]->TipoDeducao, tdSubEmpreitada);
}

// ---------------------------------------------------------------------------------------
// The lot

// Three invoices of 12, 3 and 7 March: the period from the 3rd to the 12th, the totals
// of what the RPS state (the third has no items and is written as one of its value),
// "transacao" of the invoice list, the golden lot.
TEST(ISSCampinas, LotAsSent) {
  auto s = NovoCampinas();
  const int dias[] = {12, 3, 7};
  for (int i = 0; i < 3; ++i) {
    TNFSe& n = Nota(*s, std::to_string(46 + i));
    n.DataEmissao = EncodeDateTime(2024, 3, dias[i], 9, 0, 0);
    n.Transacao = snSim;
    n.Servico.ItemServico.Clear();
    n.Servico.Deducao.Clear();
    n.Servico.Valores.ValorDeducoes = 0;
  }
  s->c.NotasFiscais().Items(0)->NFSe().Servico.ItemServico.New()->ValorTotal = 1000;
  s->c.NotasFiscais().Items(1)->NFSe().Servico.ItemServico.New()->ValorTotal = 500;
  s->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
  s->c.Emitir("5", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  const auto Cab = [&](const char* Nome) { return TextoEm(r.ArquivoEnvio, {"Cabecalho", Nome}); };
  EXPECT_EQ(Cab("CodCidade"), "6291");
  EXPECT_EQ(Cab("dtInicio"), "2024-03-03");
  EXPECT_EQ(Cab("dtFim"), "2024-03-12");
  EXPECT_EQ(Cab("QtdRPS"), "3");
  EXPECT_EQ(Cab("ValorTotalServicos"), "1730.50");
  EXPECT_EQ(Cab("ValorTotalDeducoes"), "0");
  // The invoices' own Transacao does not count.
  EXPECT_EQ(Cab("transacao"), "false");
  EXPECT_EQ(CorpoSoap(s->Ultima().Body), Golden("isscampinas_enviar.xml"));
  EXPECT_EQ(Mensagem(s->Ultima().Body), r.ArquivoEnvio);
  EXPECT_EQ(s->Assinados, std::vector<std::string>{"ns1:ReqEnvioLoteRPS|Lote"});

  struct Caso {
    const char* Nome;
    std::vector<double> Itens;  // one invoice per value; none: an invoice without items
    bool Transacao;
    const char* Servicos;  // the services less the deductions the RPS states
    const char* Deducoes;  // 10.50 and 5 % of the items, to the cent
    const char* Transacao_;
  };
  for (const Caso& c :
       std::vector<Caso>{{"fractional total", {1000, 500.5}, true, "1414.97", "85.53", "true"},
                         {"no items: one item of its value, 230.50", {}, false, "208.47", "22.03", "false"}}) {
    SCOPED_TRACE(c.Nome);
    auto t = NovoCampinas();
    TNFSe& n = Nota(*t);
    n.Transacao = snNao;
    n.Servico.ItemServico.Clear();
    for (double v : c.Itens) n.Servico.ItemServico.New()->ValorTotal = v;
    t->c.NotasFiscais().Transacao = c.Transacao;
    t->Responder(Resposta("enviar", Ret("RetornoEnvioLoteRPS", "")));
    t->c.Emitir("5", meLoteAssincrono, false);
    const std::string& lote = t->c.WebService().Emite().ArquivoEnvio;
    EXPECT_EQ(TextoEm(lote, {"Cabecalho", "ValorTotalServicos"}), c.Servicos);
    EXPECT_EQ(TextoEm(lote, {"Cabecalho", "ValorTotalDeducoes"}), c.Deducoes);
    EXPECT_EQ(TextoEm(lote, {"Cabecalho", "transacao"}), c.Transacao_);
  }
}

TEST(ISSCampinas, SendModes) {
  for (const auto& [modo, op] : std::vector<std::pair<TmodoEnvio, std::string>>{
           {meLoteAssincrono, "enviar"}, {meLoteSincrono, "enviarSincrono"}, {meTeste, "testeEnviar"}}) {
    SCOPED_TRACE(op);
    auto s = NovoCampinas();
    Nota(*s);
    s->Responder(Resposta(op, Ret("RetornoEnvioLoteRPS", "<Cabecalho><NumeroLote>777</NumeroLote></Cabecalho>")));
    s->c.Emitir("5", modo, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.Protocolo, "777");
    EXPECT_EQ(s->Ultima().SoapAction, "");
    EXPECT_EQ(CorpoSoap(s->Ultima().Body),
              "<lot:" + op + "><mensagemXml><![CDATA[" + r.ArquivoEnvio + "]]></mensagemXml></lot:" + op + ">");
  }
}

// ---------------------------------------------------------------------------------------
// The requests

struct Requisicao {
  const char* Operacao;
  const char* Assinado;  // docElement|infElement, or "" when not signed
  std::function<void(Cenario&)> Executar;
  std::function<const TNFSeWebserviceResponse&(Cenario&)> Resposta;
};

const std::vector<Requisicao>& Requisicoes() {
  static const std::vector<Requisicao> r = {
      {"consultarLote", "", [](Cenario& s) { ConsultarLote(s); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"consultarNFSeRps", "ns1:ReqConsultaNFSeRPS|Lote",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("46", "12", "RPS"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consultarNota", "ns1:ReqConsultaNotas|Lote", ConsultarNotas,
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelar", "ns1:ReqCancelamentoNFSe|Lote", [](Cenario& s) { Cancelar(s, "Duplicada & <errada>"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
      {"consultarSequencialRps", "", [](Cenario& s) { s.c.ConsultarSeqRps(); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultarSeqRps(); }},
  };
  return r;
}

// Each request as posted against its golden form: the RPS query sends the requested
// series, the sequence query the registration as configured (the others its digits),
// every value escaped.
TEST(ISSCampinas, RequestsAsSent) {
  for (const Requisicao& q : Requisicoes()) {
    SCOPED_TRACE(q.Operacao);
    auto s = NovoCampinas();
    s->c.Configuracoes().Geral().Emitente().InscMun = "037.083-5";
    s->Responder(Resposta(q.Operacao, Ret("Retorno", "")));
    q.Executar(*s);
    const TNFSeWebserviceResponse& r = q.Resposta(*s);
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    EXPECT_EQ(s->Ultima().SoapAction, "");
    EXPECT_NE(InicioEnvelope(s->Ultima().Body).find(std::string(" xmlns:lot=\"") + kNameSpaceServico + "\""),
              std::string::npos);
    EXPECT_EQ(Mensagem(s->Ultima().Body), r.ArquivoEnvio);
    EXPECT_EQ(CorpoSoap(s->Ultima().Body), Golden((std::string("isscampinas_") + q.Operacao + ".xml").c_str()));
    EXPECT_EQ(s->Assinados, *q.Assinado ? std::vector<std::string>{q.Assinado} : std::vector<std::string>{});
  }
}

// The lot query sends the protocol when filled, else the lot number; only without both
// it records X111 and sends nothing.
TEST(ISSCampinas, LotQueryNumber) {
  struct Caso {
    const char* Protocolo;
    const char* Lote;
    const char* Enviado;  // nullptr: X111
  };
  for (const Caso& c : std::vector<Caso>{{"777", "5", "777"}, {"777", "", "777"}, {"", "5", "5"}, {"", "", nullptr}}) {
    SCOPED_TRACE(std::string(c.Protocolo) + "/" + c.Lote);
    auto s = NovoCampinas();
    s->Responder(Resposta("consultarLote", Ret("RetornoConsultaLote", "")));
    TNFSeConsultaLoteRpsResponse& r = s->c.WebService().ConsultaLoteRps();
    r.Protocolo = c.Protocolo;
    r.NumeroLote = c.Lote;
    s->c.Provider()->ConsultaLoteRps();
    if (!c.Enviado) {
      EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X111", "Número do Lote não informado.", ""}}));
      EXPECT_TRUE(s->http->Requisicoes().empty());
      continue;
    }
    EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"Cabecalho", "NumeroLote"}), c.Enviado);
  }
}

// ---------------------------------------------------------------------------------------
// Schemas and signatures of what is sent

TEST(ISSCampinas, RequestsValidateAndVerify) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/DSF/ReqEnvioLoteRPS.xsd");
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const auto pasta = SharedDir() / "schemas/providers_uninfe_via_nfselib/DSF";
  struct Caso {
    const char* Schema;
    Requisicao Pedido;
  };
  std::vector<Caso> casos = {
      {"ReqEnvioLoteRPS.xsd",
       {"enviar", "x",
        [](Cenario& s) {
          Nota(s, "46");
          Nota(s, "47").Tomador.IdentificacaoTomador.CpfCnpj = "52998224725";
          s.c.Emitir("5", meLoteAssincrono, false);
        },
        [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }}}};
  const char* schemas[] = {"ReqConsultaLote.xsd", "ReqConsultaNFSeRPS.xsd", "ReqConsultaNotas.xsd",
                           "ReqCancelamentoNFSe.xsd", "ConsultaSeqRps.xsd"};
  for (size_t i = 0; i < Requisicoes().size(); ++i) casos.push_back({schemas[i], Requisicoes()[i]});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Schema);
    auto s = NovoCampinas({.AssinaturaReal = true});
    s->Responder(Resposta("x", Ret("Retorno", "")));
    c.Pedido.Executar(*s);
    const std::string envio = c.Pedido.Resposta(*s).ArquivoEnvio;
    ASSERT_FALSE(envio.empty());
    const auto arquivo = s->dir / "envio.xml";
    testsupport::WriteFile(arquivo, envio);
    std::string saida;
    EXPECT_EQ(testsupport::ValidarComoXmllint(pasta / c.Schema, arquivo, &saida), 0) << saida << envio;
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), *c.Pedido.Assinado ? 1 : 0);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The text signed into TNFSe.Assinatura: the RPS taxation kind and the taker's indicator
// ("1" CPF, "2" CNPJ, "3" anything else); the signature checked with openssl against the
// company's public key.
TEST(ISSCampinas, AdditionalSignature) {
  auto s = NovoCampinas();
  auto& p = Provedor(*s);
  TNFSe& a = Nota(*s, "46");
  a.Tomador.IdentificacaoTomador.CpfCnpj = "529.982.247-25";
  a.TipoTributacaoRPS = ttTribforaMunImune;
  TNFSe& b = Nota(*s, "47");
  b.Servico.Valores.IssRetido = stRetencao;
  b.SituacaoNfse = snSubstituido;
  TNFSe& c = Nota(*s, "48");
  c.Tomador.IdentificacaoTomador.CpfCnpj = "";
  c.Tomador.IdentificacaoTomador.DocEstrangeiro = "AB-123";
  const std::string valores = std::string("000000000023050") + "000000000002203" + "0006201501";
  EXPECT_EQ(p.TextoAssinaturaAdicional(a),
            "00000370835     000000000046" "20240305" "N " "N" "N" + valores + "1" "00052998224725");
  EXPECT_EQ(p.TextoAssinaturaAdicional(b),
            "00000370835     000000000047" "20240305" "T " "C" "S" + valores + "2" "11222333000181");
  EXPECT_EQ(p.TextoAssinaturaAdicional(c),
            "00000370835     000000000048" "20240305" "T " "N" "N" + valores + "3" "00000000000000");
  b.SituacaoNfse = snCancelado;
  EXPECT_EQ(p.TextoAssinaturaAdicional(b).size(), p.TextoAssinaturaAdicional(a).size() - 1);
  b.SituacaoNfse = snNormal;

  s->Responder(Resposta("enviarSincrono", Ret("RetornoEnvioLoteRPS", "")));
  s->c.Emitir("5", meLoteSincrono, false);
  testsupport::TempDir dir;
  std::string saida;
  ASSERT_EQ(testsupport::RunCommand("openssl x509 -in '" + Certificado().CertFile.string() + "' -pubkey -noout > '" +
                                        (dir / "pub.pem").string() + "'",
                                    &saida),
            0)
      << saida;
  for (TNFSe* n : {&a, &b, &c}) {
    ASSERT_FALSE(n->Assinatura.empty());
    testsupport::WriteFile(dir / "texto.txt", NativeStringToAnsi(p.TextoAssinaturaAdicional(*n)));
    testsupport::WriteFile(dir / "assinatura.b64", n->Assinatura + "\n");
    const std::string cmd = "openssl base64 -d -A -in '" + (dir / "assinatura.b64").string() + "' -out '" +
                            (dir / "assinatura.bin").string() + "' && openssl dgst -sha1 -verify '" +
                            (dir / "pub.pem").string() + "' -signature '" + (dir / "assinatura.bin").string() +
                            "' '" + (dir / "texto.txt").string() + "'";
    EXPECT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  }
  EXPECT_EQ(s->c.WebService().Emite().ArquivoEnvio.find(a.Assinatura), std::string::npos);
}

// Without a certificate the send ends with the security facade's exception.
TEST(ISSCampinas, AdditionalSignatureWithoutCertificate) {
  auto s = NovoCampinas();
  s->c.Configuracoes().Certificados().SetArquivoPFX("");
  Nota(*s);
  EXPECT_ANY_THROW(s->c.Emitir("5", meLoteAssincrono, false));
  EXPECT_TRUE(s->http->Requisicoes().empty());
}

// ---------------------------------------------------------------------------------------
// Answers

// An "Erro" with only a "ChaveRPS" adds no item; one with a code and no description takes
// the element's whole text; alerts as ISSDSF reads them.
TEST(ISSCampinas, ErrorMessages) {
  auto s = NovoCampinas();
  Nota(*s);
  s->Responder(Resposta(
      "enviarSincrono",
      Ret("RetornoEnvioLoteRPS",
          "<Cabecalho><NumeroLote>1</NumeroLote></Cabecalho><Erros>"
          "<Erro><ChaveRPS><SerieRPS>NF</SerieRPS><NumeroRPS>84</NumeroRPS></ChaveRPS></Erro>"
          "<Erro><Codigo>1430</Codigo><ChaveRPS><NumeroRPS>85</NumeroRPS></ChaveRPS></Erro>"
          "<Erro><Codigo>1428</Codigo><Descricao>Certificado invalido</Descricao></Erro>"
          "<Erro>Lote fora do padrao</Erro></Erros>"
          "<Alertas><Alerta><Codigo>203</Codigo></Alerta><Alerta/></Alertas>")));
  s->c.Emitir("5", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()),
            (std::vector<Item>{{"1430", "143085", "RPS 85"}, {"1428", "Certificado invalido", ""}}));
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"203", "203", ""}}));
  EXPECT_EQ(r.Protocolo, "1");
}

TEST(ISSCampinas, LotQueryAnswers) {
  auto s = NovoCampinas();
  s->Responder(Resposta("consultarLote",
                        Ret("RetornoConsultaLote",
                            "<Cabecalho><NumeroLote>27025</NumeroLote></Cabecalho><ListaNFSe><ConsultaNFSe>"
                            "<NumeroNFe>20</NumeroNFe><CodigoVerificacao>4029c1dd</CodigoVerificacao>"
                            "<SerieRPS>NF</SerieRPS><NumeroRPS>46</NumeroRPS></ConsultaNFSe></ListaNFSe>")));
  ConsultarLote(*s);
  const auto& r = s->c.WebService().ConsultaLoteRps();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "20");
  EXPECT_EQ(r.Protocolo, "27025");

  auto sem = NovoCampinas();
  sem->Responder(Resposta("consultarLote", Ret("RetornoEnvioLoteRPS", "<Cabecalho/>")));
  ConsultarLote(*sem);
  EXPECT_EQ(Itens(sem->c.WebService().ConsultaLoteRps().Erros()),
            (std::vector<Item>{{"X203", "Não foi retornado nenhuma NFSe.", ""}}));
}

// A cancelled "Nota" without "NumeroNota" finds its invoice by "NumeroRPS"; one that
// matches no invoice is loaded into a new one.
TEST(ISSCampinas, CancellationAnswerNotes) {
  auto s = NovoCampinas();
  TNFSe& n = Nota(*s, "46");
  n.Numero = "999";
  const std::string semNumero =
      "<Nota><NumeroNFe>321</NumeroNFe><CodigoVerificacao>cv46</CodigoVerificacao><RazaoSocialPrestador>Salao"
      "</RazaoSocialPrestador><SerieRPS>NF</SerieRPS><NumeroRPS>46</NumeroRPS><SituacaoRPS>C</SituacaoRPS></Nota>";
  const std::string outra =
      "<Nota><NumeroNota>500</NumeroNota><CodigoVerificacao>cv500</CodigoVerificacao><SerieRPS>NF</SerieRPS>"
      "<NumeroRPS>70</NumeroRPS><SituacaoRPS>C</SituacaoRPS></Nota>";
  s->Responder(Resposta("cancelar", Ret("RetornoCancelamentoNFSe", "<Cabecalho/><NotasCanceladas>" + semNumero + outra +
                                                                       "</NotasCanceladas>")));
  Cancelar(*s);
  const auto& r = s->c.WebService().CancelaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(s->c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "cv46");
  EXPECT_EQ(s->c.NotasFiscais().Items(1)->NFSe().Numero, "500");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

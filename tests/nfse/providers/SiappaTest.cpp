// The Siappa family: the token-style RPS writer (golden document, the layout's rules),
// the reader of the issued invoice, the provider over the recording transport (golden
// requests of the four operations in both environments, the execution option of every
// message, the checks, the status rule of the answers, the login escaped in the messages
// and masked in the saved files, the line breaks of the RPS).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "Siappa.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Contains "<" and "&", so a path that writes it without escaping breaks the XML or changes the
// value.
constexpr const char* kSenha = "a<b&c";
// Has an "&" of its own, so the token's escaping is checked apart from the password's.
constexpr const char* kToken = "TK&9";

// User, password and token are all set because the provider requires both a login and an
// authorisation key. The user comes back in the messages as the field ending in in_prest_insc_seq.
OpcoesCenario Siappa(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Siappa";
  o.Producao = Producao;
  o.WSUser = "1234";
  o.WSSenha = kSenha;
  o.WSChaveAutoriz = kToken;
  return o;
}

// Throws instead of returning null, so a wrong configuration ends the test with a message before
// anything is dereferenced.
TVexaNFSeProviderSiappa& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSiappa*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Siappa");
  return *p;
}

// Gives a note on which the default cases of WriterRules rest: the service counts as done in the
// issuer's municipality, the taker has an e-mail, and a rate of 2.5 is present even where the
// writer must leave it out. The reference returned is the scenario's own note, so callers can
// change it before the XML is generated.
TNFSe& Completa(Cenario& s, const std::string& Numero = "10") {
  TNFSe& n = s.NovaNota(Numero);
  n.Prestador.Endereco.CodigoMunicipio = std::to_string(kMunicipioTeste);
  n.Tomador.Endereco.TipoLogradouro = "RUA";
  n.Tomador.Endereco.Complemento = "SALA 2";
  n.Tomador.Endereco.xMunicipio = "CIDADE TESTE";
  n.Tomador.Contato.Email = "cliente@example.com";
  n.Servico.ItemListaServico = "0601";
  n.Servico.Valores.Aliquota = 2.5;
  n.Servico.Valores.ValorDeducoes = 5;
  return n;
}

// Works on the first note of the list, so a note has to be added before the call. The XML
// declaration is removed to leave only the document.
std::string Gerar(Cenario& s) { return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(0)->GerarXML())); }

// Conteudo is not escaped and may hold several records one after another, as the query answer
// does.
std::string Resposta(const std::string& Servico, const std::string& Conteudo) {
  return "<" + Servico + ".ExecuteResponse xmlns=\"issqnwebev3v2\">" + Conteudo + "</" + Servico +
         ".ExecuteResponse>";
}

std::string Registro(const std::string& Tag, const std::string& Campos) { return "<" + Tag + ">" + Campos + "</" + Tag + ">"; }

// Every value the query requires is filled in, so that a check can empty just one and know which
// error must follow.
TInfConsultaNFSe Consulta() {
  TInfConsultaNFSe c;
  c.tpConsulta = tcPorNumero;
  c.DataInicial = EncodeDate(2024, 3, 15);
  c.NumeroIniNFSe = "55";
  c.CodServ = "0601";
  c.CodVerificacao = "AB12";
  return c;
}

// The counterpart for cancellations; it takes the issue date in a field of its own,
// DataEmissaoNFSe.
TInfCancelamento Cancelamento() {
  TInfCancelamento c;
  c.DataEmissaoNFSe = EncodeDate(2024, 3, 15);
  c.NumeroNFSe = "55";
  c.CodServ = "0601";
  c.CodVerificacao = "AB12";
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(Siappa, GoldenRpsDocument) {
  Cenario s(Siappa());
  Completa(s);
  ConferirGolden("siappa_rps.xml", Gerar(s));
  // Read after Gerar() on purpose: the identifier is expected to be the number of the note once
  // the XML has been generated.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().InfID.ID, "10");
}

TEST(Siappa, WriterRules) {
  // One changed input and one element to look at per case; mudar runs on the completed note before
  // its XML is generated.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string elemento, esperado;
  };
  // The retention place and the rate go together: "S" leaves the rate out, "N" writes it with two
  // decimals, so 2.5 becomes "2.50". "<ausente>" is the expected text when the element is not in
  // the document, which differs from an empty one.
  const std::vector<Caso> casos = {
      {"11-digit taker", [](TNFSe&) {}, "ws_001_in_tom_nat", "F"},
      {"14-digit taker", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "11.222.333/0001-81"; },
       "ws_001_in_tom_nat", "J"},
      {"taker without document", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); }, "ws_001_in_tom_nat",
       "F"},
      {"service where the issuer is", [](TNFSe&) {}, "ws_001_in_nfse_local_retencao", "S"},
      {"service where the issuer is: no rate", [](TNFSe&) {}, "ws_001_in_nfse_aliquota_aplicada", "<ausente>"},
      {"service elsewhere", [](TNFSe& n) { n.Servico.CodigoMunicipio = "3550308"; }, "ws_001_in_nfse_local_retencao",
       "N"},
      {"service elsewhere: rate with two decimals", [](TNFSe& n) { n.Servico.CodigoMunicipio = "3550308"; },
       "ws_001_in_nfse_aliquota_aplicada", "2.50"},
      {"no service municipality: the taker's is compared",
       [](TNFSe& n) {
         // With the service's municipality empty, the taker's 3550308 is what gets compared with
         // the issuer's, and being different it gives "N".
         n.Servico.CodigoMunicipio.clear();
         n.Tomador.Endereco.CodigoMunicipio = "3550308";
       },
       "ws_001_in_nfse_local_retencao", "N"},
      {"no other information", [](TNFSe&) {}, "ws_001_in_nfse_desc_resumida", "VIDE DESCRICAO DETALHADA"},
      {"other information", [](TNFSe& n) { n.OutrasInformacoes = "Pedido 7"; }, "ws_001_in_nfse_desc_resumida",
       "Pedido 7"},
      {"e-mail option", [](TNFSe&) {}, "ws_001_in_nfse_opcao_envio_e_mail", "S"},
      {"no e-mail", [](TNFSe& n) { n.Tomador.Contato.Email.clear(); }, "ws_001_in_nfse_opcao_envio_e_mail", "N"},
      {"password", [](TNFSe&) {}, "ws_001_in_prest_ws_senha", kSenha},
      {"token", [](TNFSe&) {}, "ws_001_in_prest_ws_token", kToken},
      {"line breaks of the description", [](TNFSe& n) { n.Servico.Discriminacao = "A\r\nB"; },
       "ws_001_in_nfse_desc_detalhada", "A;B"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Siappa());
    k.mudar(Completa(s));
    // The text is taken from the parsed document, so password and token are compared in their
    // unescaped form.
    EXPECT_EQ(TextoEm(Gerar(s), {k.elemento}), k.esperado);
  }
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(Siappa, ReaderOfTheIssuedInvoice) {
  Cenario s(Siappa());
  // The issuer's document stands in the header block and the rest in the record, so the reader has
  // to visit both. The date is written day first, and the status C means cancelled.
  const std::string nfse =
      "<NFS_E_XML><cabecalho><Cab_CNPJ>11222333000181</Cab_CNPJ></cabecalho><Detalhes_NFS_e><Reg_NFS_E>"
      "<NFS_E_DATA_HORA_CAD>15/03/2024 10:30:00</NFS_E_DATA_HORA_CAD><NFS_E_NRO>55</NFS_E_NRO>"
      "<NFS_E_COD_VALIDACAO>AB12</NFS_E_COD_VALIDACAO><NFS_E_STATUS>C</NFS_E_STATUS>"
      "<NFS_E_TOM_NOME_RSO>Cliente &amp; Filhos</NFS_E_TOM_NOME_RSO><NFS_E_DES_DET>A;B</NFS_E_DES_DET>"
      "<NFS_E_VLR_BRUTO>100.00</NFS_E_VLR_BRUTO><NFS_E_ALQ_APL>2.50</NFS_E_ALQ_APL></Reg_NFS_E></Detalhes_NFS_e>"
      "</NFS_E_XML>";
  TNFSe n;
  // Starts with the other value, so the later check for txmlNFSe proves that LerXML set it.
  TtpXML tipo = txmlRPS;
  std::string tratado;
  ASSERT_TRUE(Provedor(s).LerXML(nfse, n, tipo, tratado));
  EXPECT_EQ(tipo, txmlNFSe);
  EXPECT_EQ(n.Numero, "55");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  EXPECT_EQ(n.Tomador.RazaoSocial, "Cliente & Filhos");
  // The reverse of the writer's rule: there "A\r\nB" is written as "A;B", here the semicolon
  // becomes CR LF again.
  EXPECT_EQ(n.Servico.Discriminacao, "A\r\nB");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", n.DataEmissao), "15/03/2024 10:30");
  // The record gives only the gross value, and the reader takes the same 100 as the net one.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 100);
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  // An RPS is not read by this layout.
  TNFSe r;
  // The lambda adds the note before Gerar() reads the first item, all within one expression.
  // LerXML must return false for the RPS and, as checked next, leave the note's number empty.
  EXPECT_FALSE(Provedor(s).LerXML(Gerar([&]() -> Cenario& { Completa(s); return s; }()), r, tipo, tratado));
  EXPECT_EQ(r.Numero, "");
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(Siappa, Configuration) {
  Cenario s(Siappa());
  TVexaNFSeProviderSiappa& p = Provedor(s);
  // The synchronous lot is the default mode, and of the three sending services only that one is in
  // the list checked below.
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteSincrono);
  EXPECT_TRUE(p.ConfigGeral().Autenticacao().RequerLogin);
  EXPECT_TRUE(p.ConfigGeral().Autenticacao().RequerChaveAutorizacao);
  // The full list is compared, so a service that is added or removed has to be changed here as
  // well.
  EXPECT_EQ(ServicosOferecidos(p),
            (std::vector<std::string>{"EnviarLoteSincrono", "ConsultarNfse", "CancelarNfse", "GerarToken"}));
  EXPECT_FALSE(p.ConfigSchemas().Validar);
}

// The four operations in both environments: the body element in "issqnwebev3v2", an
// empty action, the execution option of the environment in every message and the
// password and token intact.
TEST(Siappa, GoldenRequestsOfTheFourOperations) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    // The environment shows in the messages themselves: "D" in production and "T" in the test
    // environment.
    const std::string opcao = producao ? "D" : "T";
    Cenario s(Siappa(producao));
    // Collects the description of the four requests in the order sent; the comparison with the
    // golden text comes once, at the end of the round, so the order of the calls below matters.
    std::string tabela;
    // Checks the request just sent and adds it to the table. An ASSERT in here leaves only the
    // lambda, so the test itself goes on to the next operation.
    auto conferir = [&](const std::string& Servico, const std::string& Raiz, const std::string& Tag,
                        const std::string& OpcaoTag) {
      ASSERT_FALSE(s.http->Requisicoes().empty());
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.SoapAction, "");
      // Three of the messages keep their fields in a record under the Execute element; an empty
      // Raiz means that they stand directly in it.
      const std::vector<std::string> caminho =
          Raiz.empty() ? std::vector<std::string>{"Body", Servico + ".Execute"}
                       : std::vector<std::string>{"Body", Servico + ".Execute", Raiz};
      auto campo = [&](const std::string& Nome) {
        std::vector<std::string> c = caminho;
        c.push_back(Nome);
        return TextoEm(req.Body, c);
      };
      EXPECT_EQ(campo(OpcaoTag), opcao);
      // Read through the XML parser, so the value must have been escaped exactly once to come back
      // as it was.
      EXPECT_EQ(campo(Tag + "_in_prest_ws_senha"), kSenha);
      EXPECT_EQ(campo(Tag + "_in_prest_insc_seq"), "1234");
      EXPECT_NE(req.Body.find("<" + Servico + ".Execute xmlns=\"issqnwebev3v2\">"), std::string::npos);
      tabela += DescreverRequisicao(Servico, req);
    };
    Completa(s);
    s.Responder(Resposta("ws_gera_nfse_token", Registro("Sdt_ws_001_out_gera_nfse_token",
                                                         "<ws_001_out_status_retorno>S</ws_001_out_status_retorno>")));
    s.c.Emitir("1", meLoteSincrono, false);
    conferir("ws_gera_nfse_token", "Sdt_ws_001_in_gera_nfse_token", "ws_001", "ws_001_in_opcao_execucao");

    // An empty record is enough to answer the query; only the request is looked at, not the errors
    // that may result.
    s.Responder(Resposta("ws_consulta_nfse_token", Registro("Sdt_ws_003_out_cons_nfse_token", "")));
    TInfConsultaNFSe q = Consulta();
    s.c.ConsultarNFSeGenerico(q);
    conferir("ws_consulta_nfse_token", "Sdt_ws_003_in_cons_nfse_token", "ws_003", "ws_003_in_opcao_execucao");

    s.Responder(Resposta("ws_cancela_nfse_token", Registro("Sdt_ws_002_out_canc_nfse_token", "")));
    TInfCancelamento c = Cancelamento();
    s.c.CancelarNFSe(c);
    conferir("ws_cancela_nfse_token", "Sdt_ws_002_in_canc_nfse_token", "ws_002", "ws_002_in_opcao_execucao");

    s.Responder(Resposta("ws_gera_token", "<Ws_000_out_token>NOVO</Ws_000_out_token>"));
    s.c.GerarToken();
    // The token request has no record around its fields, and its option is named opc_execucao
    // where the others have opcao_execucao.
    conferir("ws_gera_token", "", "Ws_000", "Ws_000_in_opc_execucao");
    // One request per operation: in particular, sending, querying and cancelling do not ask for a
    // token of their own first.
    ASSERT_EQ(s.http->Requisicoes().size(), 4u);
    ConferirGolden(producao ? "siappa_requisicoes_producao.txt" : "siappa_requisicoes_homologacao.txt", tabela);
  }
}

// The first missing value stops the query or the cancellation.
TEST(Siappa, QueryAndCancellationChecks) {
  struct Caso {
    const char* nome;
    // Receives both the query and the issuer's settings, because the last two cases empty the
    // login and not the query.
    std::function<void(TInfConsultaNFSe&, TEmitenteConfNFSe&)> mudar;
    std::string codigo;
  };
  const std::vector<Caso> consultas = {
      {"date", [](TInfConsultaNFSe& c, TEmitenteConfNFSe&) { c.DataInicial = 0; }, "X115"},
      {"number", [](TInfConsultaNFSe& c, TEmitenteConfNFSe&) { c.NumeroIniNFSe.clear(); }, "X108"},
      {"service code", [](TInfConsultaNFSe& c, TEmitenteConfNFSe&) { c.CodServ.clear(); }, "X123"},
      {"verification code", [](TInfConsultaNFSe& c, TEmitenteConfNFSe&) { c.CodVerificacao.clear(); }, "X117"},
      {"user", [](TInfConsultaNFSe&, TEmitenteConfNFSe& e) { e.WSUser.clear(); }, "X119"},
      {"password", [](TInfConsultaNFSe&, TEmitenteConfNFSe& e) { e.WSSenha.clear(); }, "X120"},
  };
  for (const Caso& k : consultas) {
    SCOPED_TRACE(k.nome);
    Cenario s(Siappa());
    TInfConsultaNFSe c = Consulta();
    // The scenario and the query are new in each round, so just one value is empty and exactly one
    // code is expected.
    k.mudar(c, s.c.Configuracoes().Geral().Emitente());
    s.c.ConsultarNFSeGenerico(c);
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{k.codigo});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    // One scenario serves three calls, and the check for requests at the end covers all of them.
    Cenario s(Siappa());
    TInfCancelamento c = Cancelamento();
    // A date of 0 counts as not filled in. The cancellation answers it with X122, the query with
    // X115, while the service code gives X123 in both.
    c.DataEmissaoNFSe = 0;
    s.c.CancelarNFSe(c);
    EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X122"});
    // Starting again from a full cancellation restores the date, so only the service code is empty
    // in the second call.
    c = Cancelamento();
    c.CodServ.clear();
    s.c.CancelarNFSe(c);
    EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X123"});
    // Emptied last, since the setting stays in this scenario and would affect every call after it.
    s.c.Configuracoes().Geral().Emitente().WSSenha.clear();
    s.c.GerarToken();
    EXPECT_EQ(CodigosErro(s.c.WebService().GerarToken()), std::vector<std::string>{"X120"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(Siappa, SendAnswers) {
  struct Caso {
    const char* nome;
    std::string campos;
    std::vector<Item> erros;
    bool sucesso;
  };
  // Only the status "S" is success. With "N" the code and message form the error (17, "Token
  // invalido"); without a status the message still becomes an error, with an empty code.
  const std::vector<Caso> casos = {
      {"S", "<ws_001_out_status_retorno>S</ws_001_out_status_retorno><ws_001_out_nfse_numero>55</ws_001_out_nfse_numero>"
            "<ws_001_out_nfse_data_hora>15/03/2024 10:30:00</ws_001_out_nfse_data_hora><ws_001_out_nfse_cod_validacao>"
            "AB12</ws_001_out_nfse_cod_validacao><ws_001_out_nfse_url_emissao>https://v.teste/n</ws_001_out_nfse_url_emissao>",
       {}, true},
      {"N", "<ws_001_out_status_retorno>N</ws_001_out_status_retorno><ws_001_out_msg_retorno>Token invalido"
            "</ws_001_out_msg_retorno><ws_001_out_codigo_retorno>17</ws_001_out_codigo_retorno>",
       {{"17", "Token invalido"}}, false},
      {"no status", "<ws_001_out_msg_retorno>Falha</ws_001_out_msg_retorno>", {{"", "Falha"}}, false},
  };
  {
    // No record at all is no success.
    Cenario s(Siappa());
    Completa(s);
    s.Responder(Resposta("ws_gera_nfse_token", "<Outro/>"));
    s.c.Emitir("1", meLoteSincrono, false);
    // The error names both the record that was expected and the element found in its place, here
    // "Outro".
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()),
              (std::vector<Item>{{"X215", "Erro ao Ler o Retorno: a resposta não traz Sdt_ws_001_out_gera_nfse_token "
                                          "(traz Outro)"}}));
    EXPECT_FALSE(s.c.WebService().Emite().Sucesso);
  }
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Siappa());
    Completa(s);
    s.Responder(Resposta("ws_gera_nfse_token", Registro("Sdt_ws_001_out_gera_nfse_token", k.campos)));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Sucesso, k.sucesso);
    // The invoice's data comes only with the successful answer, so the other cases end here.
    if (!k.sucesso) continue;
    EXPECT_EQ(r.NumeroNota, "55");
    EXPECT_EQ(r.CodigoVerificacao, "AB12");
    EXPECT_EQ(r.Link, "https://v.teste/n");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", r.Data), "15/03/2024 10:30:00");
  }
}

// Two records of a query answer: each an invoice of its own (the one already holding
// number 55 stays as it was); the cancelled test note; the link's "&amp;" written "&".
TEST(Siappa, QueryAnswerWithTwoRecords) {
  Cenario s(Siappa());
  // The existing note gets the number of the first record, so a reader that matched by number
  // would change it instead of adding a new one.
  Completa(s).Numero = "55";
  // The link is escaped twice: parsing the answer turns "&amp;amp;" into "&amp;", and a further
  // step has to turn that into "&". Both records have status S, so of the two only the message
  // text tells the cancelled one.
  const std::string registros =
      Registro("Sdt_ws_003_out_cons_nfse_token",
               "<ws_003_out_nfse_numero>55</ws_003_out_nfse_numero><ws_003_out_nfse_cod_validacao>AB12"
               "</ws_003_out_nfse_cod_validacao><ws_003_out_nfse_url_emissao>https://v.teste/?n=55&amp;amp;c=AB12"
               "</ws_003_out_nfse_url_emissao><ws_003_out_msg_retorno>A nfs-e de teste está cancelada"
               "</ws_003_out_msg_retorno><ws_003_out_status_retorno>S</ws_003_out_status_retorno>") +
      Registro("Sdt_ws_003_out_cons_nfse_token",
               "<ws_003_out_nfse_numero>56</ws_003_out_nfse_numero><ws_003_out_nfse_cod_validacao>CD34"
               "</ws_003_out_nfse_cod_validacao><ws_003_out_msg_retorno>Consulta efetuada</ws_003_out_msg_retorno>"
               "<ws_003_out_status_retorno>S</ws_003_out_status_retorno>");
  s.Responder(Resposta("ws_consulta_nfse_token", registros));
  TInfConsultaNFSe q = Consulta();
  s.c.ConsultarNFSeGenerico(q);
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // One note that was already there plus one for each record.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
  // Still empty: the code AB12 of the record with the same number went to the new note.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "");
  const TNFSe& a = s.c.NotasFiscais().Items(1)->NFSe();
  EXPECT_EQ(a.Numero, "55");
  // Both the invoice and its RPS are marked as cancelled.
  EXPECT_EQ(a.SituacaoNfse, snCancelado);
  EXPECT_EQ(a.StatusRps, srCancelado);
  EXPECT_EQ(a.Link, "https://v.teste/?n=55&c=AB12");
  EXPECT_EQ(a.CodigoVerificacao, "AB12");
  const TNFSe& b = s.c.NotasFiscais().Items(2)->NFSe();
  EXPECT_EQ(b.Numero, "56");
  EXPECT_EQ(b.CodigoVerificacao, "CD34");
  EXPECT_EQ(b.SituacaoNfse, snNormal);
  // An answer without a record.
  Cenario v(Siappa());
  v.Responder(Resposta("ws_consulta_nfse_token", "<Outro/>"));
  v.c.ConsultarNFSeGenerico(q);
  // As with the send, an answer without the expected record is an error and not an empty result.
  EXPECT_EQ(Itens(v.c.WebService().ConsultaNFSe().Erros()),
            (std::vector<Item>{{"X215", "Erro ao Ler o Retorno: a resposta não traz Sdt_ws_003_out_cons_nfse_token "
                                        "(traz Outro)"}}));
}

TEST(Siappa, CancellationAndTokenAnswers) {
  {
    Cenario s(Siappa());
    s.Responder(Resposta("ws_cancela_nfse_token",
                         Registro("Sdt_ws_002_out_canc_nfse_token",
                                  "<ws_002_out_status_retorno>S</ws_002_out_status_retorno>"
                                  "<ws_002_out_msg_retorno>NFS-e cancelada</ws_002_out_msg_retorno>")));
    TInfCancelamento c = Cancelamento();
    s.c.CancelarNFSe(c);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.RetCancelamento().MsgCanc, "NFS-e cancelada");
    // The answer has no date field, so a value above 0 must be set by the provider itself.
    EXPECT_GT(r.RetCancelamento().DataHora, 0);
  }
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<Item> erros;
    std::string token;
  };
  // Here the token decides, not the status: a token without a status is success, and status S with
  // an empty token is the error X213. With neither of them the answer's code and message form the
  // error.
  const std::vector<Caso> casos = {
      {"token without status", "<Ws_000_out_token>NOVO</Ws_000_out_token><Ws_000_out_data_expiracao>15/03/2024 11:00"
                               "</Ws_000_out_data_expiracao>",
       {}, "NOVO"},
      {"neither status nor token",
       "<Ws_000_out_msg_retorno>Senha invalida</Ws_000_out_msg_retorno><Ws_000_out_codigo_retorno>9"
       "</Ws_000_out_codigo_retorno>",
       {{"9", "Senha invalida"}}, ""},
      {"status S and an empty token", "<Ws_000_out_status_retorno>S</Ws_000_out_status_retorno><Ws_000_out_token/>",
       {{"X213", "Não foi retornado nenhum Token."}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Siappa());
    s.Responder(Resposta("ws_gera_token", k.conteudo));
    s.c.GerarToken();
    const TNFSeGerarTokenResponse& r = s.c.WebService().GerarToken();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Token, k.token);
    // Success has to agree with the error list: true exactly when the list is empty.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
  }
  Cenario s(Siappa());
  // With a root other than the procedure's response the error is X203, not the X215 given when the
  // response is there without its record.
  s.Responder("<Outra/>");
  s.c.GerarToken();
  EXPECT_EQ(CodigosErro(s.c.WebService().GerarToken()), std::vector<std::string>{"X203"});
}

// Line breaks left in the serialised RPS become "&#10;" and nothing else changes: an
// "&amp;amp;" stays as it is.
TEST(Siappa, LineBreakStep) {
  Cenario s(Siappa());
  struct Caso {
    std::string entrada, saida;
  };
  // CR LF counts as one break, so the three breaks of the first text give three "&#10;" and not
  // four. A text of blanks only is returned as it is.
  for (const Caso& k : {Caso{"<a>x\r\ny\rz\nw</a>", "<a>x&#10;y&#10;z&#10;w</a>"},
                        Caso{"<a>A &amp;amp; B</a>", "<a>A &amp;amp; B</a>"}, Caso{"  ", "  "}}) {
    SCOPED_TRACE(k.entrada);
    // The ";" passed as the separator appears in none of the results: at this step breaks become
    // "&#10;" whatever the argument says.
    EXPECT_EQ(Provedor(s).AplicarLineBreak(k.entrada, ";"), k.saida);
  }
}

// The password and the token travel escaped, arrive intact and never reach a saved file.
TEST(Siappa, LoginMaskedInSavedFiles) {
  Cenario s(Siappa());
  // Saving is switched on in three separate sections of the configuration, so that the operations
  // below leave files to search.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  Completa(s);
  s.Responder(Resposta("ws_gera_nfse_token", Registro("Sdt_ws_001_out_gera_nfse_token",
                                                       "<ws_001_out_status_retorno>S</ws_001_out_status_retorno>")));
  s.c.Emitir("1", meLoteSincrono, false);
  s.Responder(Resposta("ws_gera_token", "<Ws_000_out_token>NOVO</Ws_000_out_token>"));
  s.c.GerarToken();
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  // The request still carries the real token: the mask may touch only the copies that are saved,
  // not what is sent.
  EXPECT_EQ(TextoEm(s.http->Requisicoes()[0].Body,
                    {"Body", "ws_gera_nfse_token.Execute", "Sdt_ws_001_in_gera_nfse_token", "ws_001_in_prest_ws_token"}),
            kToken);
  // The values are searched for both as they are and escaped, since a saved message holds the
  // escaped form.
  const ArquivosSalvos a =
      ConferirArquivosSalvos(s.dir.path(), {kSenha, "a&lt;b&amp;c", "TK&amp;9", "TK&9"}, "********");
  // Requires masks to be present in at least three places, because a run that saved nothing would
  // also show no password.
  EXPECT_GE(a.Mascarados, 3) << a.Total;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

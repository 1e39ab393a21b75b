// The IPM provider over the recording transport: configuration by version and Params,
// the multipart bodies of both layouts, the address suffix per operation, every request
// document and its checks, the canned answers of the five operations (JSON, plain text,
// XML messages, NFS-e documents, NFS-e data only) and the signed RPS and cancellation
// checked by xmlsec1 as sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "IPM.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Rio do Sul (SC), TOM code 8291.
constexpr int kRioDoSul = 4214805;
constexpr const char* kTOM = "8291";
constexpr const char* kUpload = "https://sync.ipm.teste/nfw_import_upload.php";

struct Opcoes {
  std::string Versao;
  std::string Params;
  std::string Endereco = kUpload;
  bool CertificadoReal = false;
  std::string WSUser = "usuario";
  std::string WSSenha = "senha";
};

// The family's scene: Rio do Sul served by IPM at the address given, both environments.
std::unique_ptr<Cenario> Novo(const Opcoes& o = {}) {
  OpcoesCenario c;
  c.Provedor = "IPM";
  c.CertificadoReal = o.CertificadoReal;
  c.WSUser = o.WSUser;
  c.WSSenha = o.WSSenha;
  c.Catalogo = {"[" + std::to_string(kRioDoSul) + "]", "Nome=Rio do Sul", "UF=SC", "Provedor=IPM",
                "ProRecepcionar=" + o.Endereco, "HomRecepcionar=" + o.Endereco};
  if (!o.Versao.empty()) c.Catalogo.push_back("Versao=" + o.Versao);
  if (!o.Params.empty()) c.Catalogo.push_back("Params=" + o.Params);
  auto s = std::make_unique<Cenario>(c);
  s->c.Configuracoes().Geral().SetCodigoMunicipio(kRioDoSul);
  return s;
}

TVexaNFSeProviderIPM& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderIPM*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor IPM");
  return *p;
}

// The file part of a multipart body: its header lines and its content.
struct Parte {
  std::string Cabecalho, Conteudo;
};
Parte ParteArquivo(const std::string& Body) {
  const size_t nome = Body.find("filename=\"");
  if (nome == std::string::npos) return {};
  size_t inicioLinha = Body.rfind("\r\n--", nome);
  if (inicioLinha == std::string::npos) inicioLinha = 0;  // the first part
  const size_t conteudo = Body.find("\r\n\r\n", nome) + 4;
  const size_t fim = Body.find("\r\n--", conteudo);
  return {Body.substr(inicioLinha, conteudo - inicioLinha), Body.substr(conteudo, fim - conteudo)};
}
// The value of a plain form field.
std::string Campo(const std::string& Body, const std::string& Nome) {
  const std::string marca = "name=\"" + Nome + "\"\r\n\r\n";
  const size_t p = Body.find(marca);
  if (p == std::string::npos) return "<ausente>";
  const size_t i = p + marca.size();
  return Body.substr(i, Body.find("\r\n", i) - i);
}

const std::string kSucesso = "<retorno><mensagem><codigo>00001 - Sucesso</codigo></mensagem>";
// The emission answer with the NFS-e data only, as the service gives it.
std::string RespostaDados(const std::string& Numero = "77", const std::string& Codigo = "ABC123") {
  return kSucesso + "<numero_nfse>" + Numero + "</numero_nfse><serie_nfse>1</serie_nfse>" +
         "<data_nfse>20/03/2024</data_nfse><hora_nfse>10:11:12</hora_nfse>" +
         "<link_nfse>https://ipm.teste/nfse?a=1&amp;b=2</link_nfse>" + "<cod_verificador_autenticidade>" + Codigo +
         "</cod_verificador_autenticidade></retorno>";
}
// One NFS-e document of an answer, for RPS ARps.
std::string DocumentoNfse(const std::string& Numero, const std::string& Rps) {
  // The RPS as the test invoices send it (series "A"), echoed by the service.
  return "<nfse><rps><nro_recibo_provisorio>" + Rps + "</nro_recibo_provisorio><serie_recibo_provisorio>A" +
         "</serie_recibo_provisorio></rps><nf><numero_nfse>" + Numero + "</numero_nfse><serie_nfse>1</serie_nfse>" +
         "<data_nfse>21/03/2024</data_nfse><hora_nfse>08:00:00</hora_nfse><cod_verificador_autenticidade>V" +
         Numero + "</cod_verificador_autenticidade><valor_total>100,00</valor_total></nf>" +
         "<prestador><cpfcnpj>11222333000181</cpfcnpj><cidade>8291</cidade></prestador></nfse>";
}

void Cancelar(Cenario& s, const std::string& Numero = "77", const std::string& Serie = "1",
              const std::string& Motivo = "Erro de digitacao") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.SerieNFSe = Serie;
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
}

void ConsultarPorNumero(Cenario& s, const std::string& Numero, const std::string& Serie,
                        const std::string& Cadastro) {
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorNumero;
  inf.NumeroIniNFSe = Numero;
  inf.SerieNFSe = Serie;
  inf.CadEconomico = Cadastro;
  s.c.ConsultarNFSeGenerico(inf);
}

void ConsultarPorCodigo(Cenario& s, const std::string& Codigo) {
  TInfConsultaNFSe inf;
  inf.tpConsulta = tcPorCodigoVerificacao;
  inf.CodVerificacao = Codigo;
  s.c.ConsultarNFSeGenerico(inf);
}

}  // namespace

TEST(IPM, ConfigurationByVersionAndSigningParams) {
  const struct {
    const char* versao;
    const char* params;
    bool rps, canc, certificado, requer;
  } casos[] = {
      {"", "", false, false, false, false},
      {"", "Assinar:AssRpsGerarNFSe", true, false, true, true},
      {"", "Assinar:AssCancelarNFSe", false, true, true, true},
      {"1.01", "", false, false, false, false},
      {"1.01", "Assinar:AssRpsGerarNfse,AssCancelarNfse", true, true, false, true},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(std::string(k.versao) + " " + k.params);
    Opcoes o;
    o.Versao = k.versao;
    o.Params = k.params;
    auto s = Novo(o);
    TVexaNFSeProviderIPM& p = Provedor(*s);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderIPM101*>(&p) != nullptr, std::string(k.versao) == "1.01");
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(p.ConfigAssinar().RpsGerarNFSe, k.rps);
    EXPECT_EQ(p.ConfigAssinar().CancelarNFSe, k.canc);
    EXPECT_EQ(g.UseCertificateHTTP, k.certificado);
    EXPECT_EQ(g.Autenticacao().RequerCertificado, k.requer);
    EXPECT_TRUE(g.Autenticacao().RequerLogin);
    EXPECT_EQ(g.ModoEnvio, meUnitario);
    EXPECT_EQ(g.Layout, loProprio);
    EXPECT_FALSE(g.ConsultaNFSe);
    EXPECT_FALSE(p.ConfigSchemas().Validar);
    const auto& sv = g.ServicosDisponibilizados();
    EXPECT_TRUE(sv.EnviarUnitario && sv.ConsultarLote && sv.ConsultarRps && sv.ConsultarNfse && sv.CancelarNfse);
    EXPECT_FALSE(sv.EnviarLoteAssincrono || sv.EnviarLoteSincrono);
    EXPECT_EQ(p.ConfigMsgDados().XmlRps().DocElemento, "nfse");
    EXPECT_EQ(p.ConfigMsgDados().CancelarNFSe().InfElemento, "nfse");
  }
}

// The automatic mode is the unitary emission: the RPS document alone, uploaded as the
// file part with the login fields (1.00) or with the Basic header (1.01).
TEST(IPM, EmissionBodiesOfBothLayouts) {
  for (const char* versao : {"", "1.01"}) {
    const bool v101 = std::string(versao) == "1.01";
    SCOPED_TRACE(v101 ? "1.01" : "1.00");
    Opcoes o;
    o.Versao = versao;
    o.WSSenha = "s&nha";
    auto s = Novo(o);
    s->ResponderTexto(RespostaDados());
    s->NovaNota("10");
    s->c.Emitir("5", meAutomatico, false);
    const auto& q = s->Ultima();
    EXPECT_EQ(q.URL, std::string(kUpload) + "?eletron=1");
    EXPECT_EQ(q.Method, "POST");
    EXPECT_EQ(q.MimeType.rfind("multipart/form-data; boundary=", 0), 0u) << q.MimeType;
    const Parte f = ParteArquivo(q.Body);
    EXPECT_EQ(f.Conteudo, s->c.NotasFiscais().Items(0)->XmlRps.substr(s->c.NotasFiscais().Items(0)->XmlRps.find("<nfse")));
    EXPECT_EQ(f.Conteudo.rfind(v101 ? "<nfse Id=\"10\">" : "<nfse>", 0), 0u) << f.Conteudo;
    EXPECT_NE(f.Cabecalho.find("filename=\"5-ger-nfse.xml\""), std::string::npos) << f.Cabecalho;
    if (v101) {
      EXPECT_EQ(q.Header("Authorization"), "Basic dXN1YXJpbzpzJm5oYQ==");  // usuario:s&nha
      EXPECT_EQ(Campo(q.Body, "login"), "<ausente>");
      EXPECT_NE(f.Cabecalho.find("Content-Type: text/xml; charset=UTF-8"), std::string::npos);
    } else {
      EXPECT_FALSE(q.HasHeader("Authorization"));
      EXPECT_EQ(Campo(q.Body, "login"), "usuario");
      EXPECT_EQ(Campo(q.Body, "senha"), "s&nha");
      EXPECT_NE(f.Cabecalho.find("name=\"f1\""), std::string::npos) << f.Cabecalho;
    }
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    // Unsigned, neither layout presents the client certificate.
    EXPECT_FALSE(s->c.SSL().UseCertificateHTTP);
  }
}

// The suffix per operation and ParametroExtra: joined with '&' after a query, never
// repeated, never on a "?pg=rest" address.
TEST(IPM, AddressSuffixPerOperation) {
  const std::string rest = "https://cidade.atende.net/atende.php?pg=rest&service=WNERestServiceNFSe";
  const struct {
    const char* params;
    std::string endereco;
    std::string emissao, consulta;
  } casos[] = {
      {"", kUpload, std::string(kUpload) + "?eletron=1", std::string(kUpload) + "?formato_saida=2"},
      {"ParametroExtra:eletron=1", kUpload, std::string(kUpload) + "?eletron=1", std::string(kUpload) + "?eletron=1"},
      {"ParametroExtra:nenhum", kUpload, kUpload, kUpload},
      {"", std::string(kUpload) + "?eletron=1", std::string(kUpload) + "?eletron=1",
       std::string(kUpload) + "?eletron=1&formato_saida=2"},
      {"", std::string(kUpload) + "?x=2", std::string(kUpload) + "?x=2&eletron=1",
       std::string(kUpload) + "?x=2&formato_saida=2"},
      {"", rest, rest, rest},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.endereco + " " + k.params);
    Opcoes o;
    o.Params = k.params;
    o.Endereco = k.endereco;
    auto s = Novo(o);
    s->ResponderTexto(kSucesso + "</retorno>");
    s->NovaNota("10");
    s->c.Emitir("1", meAutomatico, false);
    EXPECT_EQ(s->Ultima().URL, k.emissao);
    Cancelar(*s);
    EXPECT_EQ(s->Ultima().URL, k.emissao);
    s->c.ConsultarLoteRps("ABC");
    EXPECT_EQ(s->Ultima().URL, k.consulta);
    s->c.ConsultarNFSePorRps("10", "1", "1");
    EXPECT_EQ(s->Ultima().URL, k.consulta);
    ConsultarPorCodigo(*s, "ABC");
    EXPECT_EQ(s->Ultima().URL, k.consulta);
  }
}

// Every request document, values escaped; digits only where the layout wants them.
TEST(IPM, RequestDocuments) {
  struct Caso {
    const char* nome;
    std::string versao, params;
    std::function<void(Cenario&)> executar;
    std::string documento;
  };
  const std::string prestador = std::string("<prestador><cpfcnpj>11222333000181</cpfcnpj><cidade>") + kTOM +
                                "</cidade></prestador>";
  const std::vector<Caso> casos = {
      {"lot query", "", "", [](Cenario& s) { s.c.ConsultarLoteRps("A&B<1>"); },
       "<nfse><pesquisa><codigo_autenticidade>A&amp;B&lt;1&gt;</codigo_autenticidade></pesquisa></nfse>"},
      {"rps query", "", "", [](Cenario& s) { s.c.ConsultarNFSePorRps("00-15", "S.1", "1"); },
       std::string("<consulta_rps><cidade>") + kTOM + "</cidade><serie_rps>1</serie_rps><numero_rps>0015</numero_rps>" +
           "</consulta_rps>"},
      {"by number 1.00", "", "", [](Cenario& s) { ConsultarPorNumero(s, "77", "1", "12.34"); },
       "<nfse><pesquisa><numero>77</numero><serie>1</serie><cadastro>1234</cadastro></pesquisa></nfse>"},
      {"by number 1.01", "1.01", "", [](Cenario& s) { ConsultarPorNumero(s, "77", "1", "12.34"); },
       "<nfse><pesquisa><numero>77</numero><serie_nfse>1</serie_nfse><cadastro>1234</cadastro></pesquisa></nfse>"},
      {"by code", "", "", [](Cenario& s) { ConsultarPorCodigo(s, "X<&Y"); },
       "<nfse><pesquisa><codigo_autenticidade>X&lt;&amp;Y</codigo_autenticidade></pesquisa></nfse>"},
      {"by period", "", "",
       [](Cenario& s) { s.c.ConsultarNFSePorPeriodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31)); }, ""},
      {"cancel 1.00", "", "", [](Cenario& s) { Cancelar(s, "77", "1", "Erro <grave> & feio"); },
       "<nfse><nf><numero>77</numero><situacao>C</situacao><observacao>Erro &lt;grave&gt; &amp; feio</observacao>"
       "</nf>" + prestador + "</nfse>"},
      {"cancel 1.01", "1.01", "", [](Cenario& s) { Cancelar(s, "77", "1", "Erro"); },
       "<nfse><nf><numero>77</numero><serie_nfse>1</serie_nfse><situacao>C</situacao><observacao>Erro</observacao>"
       "</nf>" + prestador + "</nfse>"},
      {"cancellation request", "", "SolicitarCancelamento:",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "77";
         inf.SerieNFSe = "1";
         inf.MotCancelamento = "Troca & ajuste";
         inf.NumeroNFSeSubst = "78";
         inf.SerieNFSeSubst = "1";
         s.c.CancelarNFSe(inf);
       },
       "<solicitacao_cancelamento>" + prestador + "<documentos><nfse><numero>77</numero><serie>1</serie>" +
           "<observacao>Troca &amp; ajuste</observacao><substituta><numero>78</numero><serie>1</serie></substituta>" +
           "</nfse></documentos></solicitacao_cancelamento>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Opcoes o;
    o.Versao = k.versao;
    o.Params = k.params;
    auto s = Novo(o);
    s->ResponderTexto(kSucesso + "</retorno>");
    k.executar(*s);
    ASSERT_EQ(s->http->Requisicoes().size(), 1u);
    EXPECT_EQ(ParteArquivo(s->Ultima().Body).Conteudo, k.documento);
    // The lot query's protocol comes from the service: as a file name it is made safe.
    if (std::string(k.nome) == "lot query") {
      EXPECT_NE(ParteArquivo(s->Ultima().Body).Cabecalho.find("filename=\"A_B_1_-con-lot.xml\""), std::string::npos);
    }
  }
}

// The checks of each operation: nothing is sent, and the items say what is missing.
TEST(IPM, RequestChecks) {
  struct Caso {
    const char* nome;
    std::string versao;
    Opcoes opcoes;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> executar;
    std::vector<Item> erros;
  };
  const auto lote = [](Cenario& s) -> const TNFSeWebserviceResponse& {
    s.c.ConsultarLoteRps("");
    return s.c.WebService().ConsultaLoteRps();
  };
  const auto rps = [](const char* n, const char* se) {
    return [n, se](Cenario& s) -> const TNFSeWebserviceResponse& {
      s.c.ConsultarNFSePorRps(n, se, "1");
      return s.c.WebService().ConsultaNFSeporRps();
    };
  };
  const auto numero = [](const char* n, const char* se, const char* cad) {
    return [n, se, cad](Cenario& s) -> const TNFSeWebserviceResponse& {
      ConsultarPorNumero(s, n, se, cad);
      return s.c.WebService().ConsultaNFSe();
    };
  };
  const auto cancelar = [](const char* n, const char* se, const char* m) {
    return [n, se, m](Cenario& s) -> const TNFSeWebserviceResponse& {
      Cancelar(s, n, se, m);
      return s.c.WebService().CancelaNFSe();
    };
  };
  const auto emitir = [](Cenario& s) -> const TNFSeWebserviceResponse& {
    s.NovaNota("10");
    s.c.Emitir("1", meAutomatico, false);
    return s.c.WebService().Emite();
  };
  Opcoes semUsuario;
  semUsuario.Versao = "1.01";
  semUsuario.WSUser = " ";
  Opcoes semSenha;
  semSenha.Versao = "1.01";
  semSenha.WSSenha = "";
  // A letter the header's code page lacks ("ń"): refused, never sent as another password.
  Opcoes senhaForaDoAnsi;
  senhaForaDoAnsi.Versao = "1.01";
  senhaForaDoAnsi.WSSenha = "se\xC5\x84ha";
  const std::vector<Caso> casos = {
      {"lot query", "", {}, lote, {{"X101", "Número do Protocolo não informado."}}},
      {"rps number", "", {}, rps("", "1"), {{"X102", "Número do RPS não informado."}}},
      {"rps series", "", {}, rps("10", ""), {{"X103", "Série do Rps não informada."}}},
      {"nfse number", "", {}, numero("", "1", "1"), {{"X108", "Número da NFSe não informado."}}},
      {"nfse series", "", {}, numero("1", "", "1"), {{"X112", "Série da NFSe não informada."}}},
      {"registration", "", {}, numero("1", "1", ""), {{"X121", "Cadastro Econômico não informado."}}},
      {"by code",
       "",
       {},
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         ConsultarPorCodigo(s, "");
         return s.c.WebService().ConsultaNFSe();
       },
       {{"X117", "Código de Verificação/Validação não informado."}}},
      {"cancel, 1.00 series required", "", {}, cancelar("77", "", "Erro"), {{"X112", "Série da NFSe não informada."}}},
      {"cancel, all missing",
       "",
       {},
       cancelar("", "", ""),
       {{"X108", "Número da NFSe não informado."},
        {"X112", "Série da NFSe não informada."},
        {"X110", "Motivo do Cancelamento não informado."}}},
      {"1.01 without user", "1.01", semUsuario, emitir, {{"X119", "Emitente.WSUser não informado."}}},
      {"1.01 without password", "1.01", semSenha, emitir, {{"X120", "Emitente.WSSenha não informada."}}},
      {"1.01 password the header cannot carry", "1.01", senhaForaDoAnsi, emitir,
       {{"X800", "Erro de Validação: Emitente.WSSenha tem um caractere que o provedor não recebe como está (o cabeçalho de autenticação "
                 "só leva os caracteres do WINDOWS-1252); nada foi enviado."}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Opcoes o = k.opcoes;
    if (!k.versao.empty()) o.Versao = k.versao;
    auto s = Novo(o);
    const TNFSeWebserviceResponse& r = k.executar(*s);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(s->http->Requisicoes().empty());
  }
}

// 1.01 has no RPS query of its own; 1.00 without login stops in its client.
TEST(IPM, OperationsTheClientRefuses) {
  Opcoes o;
  o.Versao = "1.01";
  auto s = Novo(o);
  s->c.ConsultarNFSePorRps("10", "1", "1");
  EXPECT_EQ(Itens(s->c.WebService().ConsultaNFSeporRps().Erros()),
            (std::vector<Item>{{"X999", "Serviço Consultar NFSe Por RPS não implementado para este "
                                        "provedor."}}));
  EXPECT_TRUE(s->http->Requisicoes().empty());

  Opcoes v100;
  v100.WSUser = "";
  auto t = Novo(v100);
  t->c.ConsultarLoteRps("ABC");
  const auto erros = Itens(t->c.WebService().ConsultaLoteRps().Erros());
  ASSERT_EQ(erros.size(), 1u);
  EXPECT_EQ(erros[0].Codigo, "X999");
  // What the issuer lacks, never a failure of the connection.
  EXPECT_EQ(erros[0].Descricao,
            "O provedor IPM necessita que a propriedade: Configuracoes.Geral.Emitente.WSUser seja informada.");
  EXPECT_TRUE(t->http->Requisicoes().empty());
}

// The answer forms, read by the emission.
TEST(IPM, EmissionAnswers) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::vector<Item> erros, alertas;
    bool sucesso;
  };
  const std::vector<Caso> casos = {
      {"json alert", R"({"retorno":{"code":1,"msg":"Nota gerada"}})", {{"X203", "Não foi retornado nenhuma NFSe."}},
       {{"00001", "Nota gerada"}}, false},
      {"json error", R"({"retorno":{"code":"45","msg":"Cadastro <inválido> & bloqueado"}})",
       {{"00045", "Cadastro <inválido> & bloqueado"}}, {}, false},
      {"json without retorno", R"({"outro":{"code":"1","msg":"x"}})",
       {{"X201", "WebService retornou um XML vazio."}}, {}, false},
      {"plain text", "Serviço indisponível", {{"999", "Serviço indisponível"}}, {}, false},
      {"text that only looks like json", R"({"retorno":"x")", {{"999", R"({"retorno":"x")"}}, {}, false},
      {"xml quoting json", R"(<retorno><mensagem><codigo>00009</codigo><Mensagem>{"a":"b"}</Mensagem></mensagem>)"
                           "</retorno>",
       {{"00009", R"({"a":"b"})"}}, {}, false},
      {"plain text in Windows-1252", "Servi\xe7o indispon\xedvel", {{"999", "Serviço indisponível"}}, {}, false},
      {"text with '<' only", "a < b", {{"", "a < b"}}, {}, false},
      {"code only", "<retorno><mensagem><codigo>00001 - Nota gerada</codigo></mensagem>"
                    "<numero_nfse>9</numero_nfse><cod_verificador_autenticidade>Z</cod_verificador_autenticidade>"
                    "</retorno>",
       {}, {{"00001", "Nota gerada"}}, true},
      {"two messages", "<retorno><mensagem><codigo>00002</codigo><Mensagem>Falta A</Mensagem></mensagem>"
                       "<mensagem><codigo>00003 - Falta B</codigo></mensagem></retorno>",
       {{"00002", "Falta A"}, {"00003", "Falta B"}}, {}, false},
      {"html copy not well-formed", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retorno><mensagem><codigo>00004 - Erro"
                                    "</codigo></mensagem><codigo_html><html><br></html>",
       {{"00004", "Erro"}}, {}, false},
      {"success without NFS-e", kSucesso + "</retorno>", {{"X203", "Não foi retornado nenhuma NFSe."}},
       {{"00001", "Sucesso"}}, false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->ResponderTexto(k.resposta);
    s->NovaNota("10");
    s->c.Emitir("1", meAutomatico, false);
    const TNFSeEmiteResponse& r = s->c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(AlertasDoServico(r, s->c), k.alertas);
    EXPECT_EQ(r.Sucesso, k.sucesso);
  }
}

// An answer with the NFS-e data only completes the stored RPS: its "nf" ends with the
// six elements, and that document becomes the note's NFS-e.
TEST(IPM, IncompleteEmissionAnswerCompletesTheRps) {
  auto s = Novo();
  s->ResponderTexto(RespostaDados("77", "ABC123"));
  s->NovaNota("10");
  s->c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s->c.WebService().Emite();
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.NumeroNota, "77");
  EXPECT_EQ(r.SerieNota, "1");
  EXPECT_EQ(r.Protocolo, "ABC123");
  EXPECT_EQ(r.CodigoVerificacao, "ABC123");
  EXPECT_EQ(r.Link, "https://ipm.teste/nfse?a=1&b=2");
  EXPECT_EQ(r.Data, EncodeDateTime(2024, 3, 20, 10, 11, 12));
  EXPECT_EQ(AlertasDoServico(r, s->c), (std::vector<Item>{{"00001", "Sucesso"}}));
  ASSERT_EQ(r.Resumos().Count(), 1);
  const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
  EXPECT_EQ(r.Resumos().Items(0).NomeArq, nota.NomeArq);
  // The last six elements of "nf", in order, with the answer's data.
  TVexaXmlDocument doc;
  doc.LoadFromXml(nota.GetXmlNfse());
  std::vector<std::pair<std::string, std::string>> fim;
  for (const TVexaXmlNode* c : Filho(doc.Root(), "nf")->Childrens())
    if (c->NodeType() == ntElement) fim.emplace_back(c->Name(), c->Content());
  ASSERT_GE(fim.size(), 6u);
  fim.erase(fim.begin(), fim.end() - 6);
  EXPECT_EQ(fim, (std::vector<std::pair<std::string, std::string>>{
                     {"cod_verificador_autenticidade", "ABC123"},
                     {"link_nfse", "https://ipm.teste/nfse?a=1&b=2"},
                     {"numero_nfse", "77"},
                     {"serie_nfse", "1"},
                     {"data_nfse", "20/03/2024"},
                     {"hora_nfse", "10:11:12"}}));
  EXPECT_NE(nota.GetXmlNfse().find("<valor_total>100,00</valor_total>"), std::string::npos);
  EXPECT_EQ(nota.NFSe().Numero, "77");
  EXPECT_EQ(nota.NFSe().CodigoVerificacao, "ABC123");
}

// Two NFS-e documents: each into the note of its RPS, one summary each.
TEST(IPM, EmissionAnswerWithTwoDocuments) {
  auto s = Novo();
  s->NovaNota("10");
  s->NovaNota("11");
  TNFSeEmiteResponse& r = s->c.WebService().Emite();
  r.ArquivoRetorno = kSucesso + DocumentoNfse("501", "11") + DocumentoNfse("500", "10") + "</retorno>";
  Provedor(*s).TratarRetornoEmitir(r);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  ASSERT_EQ(r.Resumos().Count(), 2);
  EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "501");
  EXPECT_EQ(r.Resumos().Items(1).NumeroNota, "500");
  EXPECT_EQ(s->c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s->c.NotasFiscais().FindByRps("10")->NFSe().Numero, "500");
  EXPECT_EQ(s->c.NotasFiscais().FindByRps("11")->NFSe().Numero, "501");
  EXPECT_EQ(s->c.NotasFiscais().FindByRps("11")->NFSe().CodigoVerificacao, "V501");
}

// The other operations' answers: the lot query, the NFS-e query, the RPS query with its
// fallbacks, and a cancellation whose documents come in "documentos".
TEST(IPM, QueryAndCancellationAnswers) {
  {
    auto s = Novo();
    s->ResponderTexto(DocumentoNfse("600", "10"));
    s->NovaNota("10");
    s->c.ConsultarLoteRps("V600");
    const auto& r = s->c.WebService().ConsultaLoteRps();
    EXPECT_TRUE(r.Sucesso) << r.ArquivoRetorno;
    EXPECT_EQ(r.NumeroNota, "600");
    EXPECT_EQ(r.CodigoVerificacao, "V600");
    EXPECT_EQ(s->c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().Numero, "600");
  }
  {
    auto s = Novo();
    s->ResponderTexto("<retorno><rps><numero_nfe>41</numero_nfe><serie_nfe>2</serie_nfe>"
                      "<data_hora_conversao>05/04/2024 09:00:00</data_hora_conversao><situacao>Emitida</situacao>"
                      "<codigo_autenticidade>K9</codigo_autenticidade></rps></retorno>");
    s->c.ConsultarNFSePorRps("10", "1", "1");
    const auto& r = s->c.WebService().ConsultaNFSeporRps();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "41");
    EXPECT_EQ(r.SerieNota, "2");
    EXPECT_EQ(r.Data, EncodeDate(2024, 4, 5));
    EXPECT_EQ(r.DescSituacao, "Emitida");
    EXPECT_EQ(r.Protocolo, "K9");
  }
  {
    auto s = Novo();
    s->ResponderTexto(DocumentoNfse("700", "99"));
    ConsultarPorCodigo(*s, "V700");
    const auto& r = s->c.WebService().ConsultaNFSe();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "700");
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s->c.NotasFiscais().Items(0)->NFSe().IdentificacaoRps.Numero, "99");
  }
  for (const std::string envolucro : {"documentos", "ns1:documentos"}) {
    SCOPED_TRACE(envolucro);
    auto s = Novo();
    s->ResponderTexto("<retorno xmlns:ns1=\"urn:x\"><" + envolucro +
                      "><mensagem><codigo>00001 - Cancelada</codigo></mensagem>" +
                      DocumentoNfse("800", "12") + "</" + envolucro + "></retorno>");
    Cancelar(*s, "800");
    const auto& r = s->c.WebService().CancelaNFSe();
    if (envolucro == "documentos") {
      EXPECT_TRUE(r.Sucesso);
      EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"00001", "Cancelada"}}));
      ASSERT_EQ(r.Resumos().Count(), 1);
      EXPECT_EQ(r.NumeroNota, "800");
    } else {
      // A prefixed wrapper is not the layout's: its documents are not read.
      EXPECT_EQ(r.Resumos().Count(), 0);
      EXPECT_EQ(r.Alertas().Count(), 0);
    }
  }
}

// A query answered with the NFS-e data only, for a note built in this process to ask for
// its RPS (sent by an earlier one, so no document of it is held): the data are read into
// the note all the same, through its document as the family's writer gives it, and the
// note claims no RPS document it did not send.
TEST(IPM, QueryAnswerWithTheDataFillsANoteHoldingNoDocument) {
  const struct {
    const char* nome;
    std::function<void(Cenario&)> consultar;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> resposta;
  } casos[] = {
      {"rps query", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "85", "1"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"lot query", [](Cenario& s) { s.c.ConsultarLoteRps("ABC123"); },
       [](Cenario& s) -> const TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    auto s = Novo();
    s->ResponderTexto(RespostaDados("77", "ABC123"));
    s->NovaNota("10");
    k.consultar(*s);
    const TNFSeWebserviceResponse& r = k.resposta(*s);
    EXPECT_TRUE(r.Sucesso) << r.ArquivoRetorno;
    EXPECT_EQ(r.NumeroNota, "77");
    ASSERT_EQ(s->c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, "77");
    EXPECT_EQ(nota.NFSe().CodigoVerificacao, "ABC123");
    EXPECT_EQ(nota.NFSe().DataEmissao, EncodeDateTime(2024, 3, 20, 10, 11, 12));
    EXPECT_EQ(nota.NFSe().IdentificacaoRps.Numero, "10");
    EXPECT_EQ(nota.XmlRps, "");
    const std::string xml = nota.GetXmlNfse();
    EXPECT_NE(xml.find("<numero_nfse>77</numero_nfse>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<valor_total>100,00</valor_total>"), std::string::npos) << xml;
    ASSERT_EQ(r.Resumos().Count(), 1);
    EXPECT_FALSE(nota.NomeArq.empty());
    EXPECT_EQ(r.Resumos().Items(0).NomeArq, nota.NomeArq);
  }
}

// With several notes and no match the answer's data go into none of them.
TEST(IPM, CompletionNeedsAMatchOrASingleNote) {
  auto s = Novo();
  s->NovaNota("10");
  s->NovaNota("11");
  TNFSeEmiteResponse& r = s->c.WebService().Emite();
  r.ArquivoRetorno = RespostaDados("90", "Q");
  Provedor(*s).TratarRetornoEmitir(r);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(s->c.NotasFiscais().Items(i)->NFSe().Numero, "");
  ASSERT_EQ(r.Resumos().Count(), 1);
  EXPECT_EQ(r.Resumos().Items(0).NomeArq, "");
}

// The signed RPS and the signed cancellation verify with xmlsec1 exactly as sent; the
// completed NFS-e document keeps no signature it no longer matches.
TEST(IPM, SignedRpsAndCancellationVerifyAsSent) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* versao : {"", "1.01"}) {
    SCOPED_TRACE(versao);
    Opcoes o;
    o.Versao = versao;
    o.Params = "Assinar:AssRpsGerarNfse,AssCancelarNfse";
    o.CertificadoReal = true;
    auto s = Novo(o);
    s->c.Configuracoes().Arquivos().Salvar = true;
    s->ResponderTexto(RespostaDados());
    TNFSe& n = s->NovaNota("10");
    n.Servico.Discriminacao = "Corte & escova\r\n<promo>";
    s->c.Emitir("1", meAutomatico, false);
    EXPECT_TRUE(s->c.WebService().Emite().Sucesso) << s->c.WebService().Emite().ArquivoRetorno;
    // 1.00 presents the client certificate when it signs (never unsigned, see above);
    // 1.01 never does.
    EXPECT_EQ(s->c.SSL().UseCertificateHTTP, std::string(versao).empty());
    const std::string rps = ParteArquivo(s->Ultima().Body).Conteudo;
    Cancelar(*s, "77", "1", "Erro & acerto");
    const std::string canc = ParteArquivo(s->Ultima().Body).Conteudo;
    // Sent exactly as signed and saved.
    const std::string& assinado = s->c.NotasFiscais().Items(0)->XmlRps;
    EXPECT_EQ(rps, assinado.substr(assinado.find("<nfse")));
    EXPECT_EQ(canc.rfind("<nfse Id=\"nota\">", 0), 0u) << canc;
    EXPECT_NE(canc.find("<Reference URI=\"#nota\">"), std::string::npos) << canc;
    for (const auto& [nome, xml] : {std::pair{"rps", rps}, std::pair{"cancelamento", canc}}) {
      SCOPED_TRACE(nome);
      const auto arquivo = s->dir / (std::string(nome) + ".xml");
      testsupport::WriteFile(arquivo, xml);
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << xml;
    }
    const TNotaFiscal& nota = *s->c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.GetXmlNfse().find("Signature"), std::string::npos);
    EXPECT_NE(nota.XmlRps.find("SignatureValue"), std::string::npos);
  }
}


// The embedded catalogue: the shared upload address gets one query per operation (the
// catalogue holds it without one); a "?pg=rest" address, also the one of version "1.20",
// is the 1.00 provider's and is used as it is.
TEST(IPM, EmbeddedCatalogueAddresses) {
  const std::string upload = "http://sync.nfs-e.net/datacenter/include/nfw/importa_nfw/nfw_import_upload.php";
  const std::string rest = "https://campolargo.atende.net/?pg=rest&service=WNERestServiceNFSe";
  const struct {
    int codigo;
    std::string cancelamento, consulta;
  } casos[] = {{4101507, upload + "?eletron=1", upload + "?formato_saida=2"}, {4104204, rest, rest}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.codigo);
    testsupport::TempDir dir;
    TVexaNFSeX c;
    c.Configuracoes().Arquivos().SetPathSalvar(dir.str());
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Salvar = false;
    c.Configuracoes().Geral().Emitente().CNPJ = "11222333000181";
    c.Configuracoes().Geral().Emitente().WSUser = "u";
    c.Configuracoes().Geral().Emitente().WSSenha = "s";
    c.Configuracoes().WebServices().Ambiente = taProducao;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderIPM*>(c.Provider().get()), nullptr);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderIPM101*>(c.Provider().get()), nullptr);
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
    http.Responder(200, kSucesso + "</retorno>");
    TInfCancelamento inf;
    inf.NumeroNFSe = "1";
    inf.SerieNFSe = "1";
    inf.MotCancelamento = "Erro";
    c.CancelarNFSe(inf);
    EXPECT_EQ(http.Ultima().URL, k.cancelamento);
    c.ConsultarLoteRps("ABC");
    EXPECT_EQ(http.Ultima().URL, k.consulta);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

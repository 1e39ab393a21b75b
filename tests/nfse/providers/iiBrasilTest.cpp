// The iiBrasil family over the recording transport: golden requests of its ten
// operations in both environments, the "Integridade" digest (checked against SHA-512
// computed here with OpenSSL), the access key required for it, the hotel rooms in the
// RPS and in the INI form, the RPS Id, and its readings of the unitary send and of the
// query by RPS.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <set>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlBase.hpp"
#include "iiBrasil.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

OpcoesCenario IIBrasil(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "iiBrasil";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

// SHA-512 of ABytes in lower-case hex, through OpenSSL's EVP interface.
std::string Sha512Hex(const std::string& ABytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(ABytes.data(), ABytes.size(), md, &n, EVP_sha512(), nullptr), 1);
  std::string hex;
  char b[3];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", md[i]);
    hex += b;
  }
  return hex;
}

const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";

// The answer element the service uses for each operation.
std::string Resposta(TMetodo m) {
  return m == tmConsultarNFSePorFaixa ? "ConsultarNfsePorFaixaResposta" : NomesDe(m).Resposta;
}

std::string Base64(const std::string& ABytes) {
  std::string out(4 * ((ABytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(ABytes.data()), static_cast<int>(ABytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string InformacoesNfse(const std::string& Raiz, const std::string& Conteudo) {
  return "<" + Raiz + " xmlns=\"" + kNsABRASF + "\">" + Conteudo + "</" + Raiz + ">";
}

// The root of the message a request carried (one parse of the body).
std::string MensagemEnviada(const Cenario& s, TMetodo m) {
  return TextoEm(s.Ultima().Body, {"Body", NomesDe(m).Acao + "Request", "nfseDadosMsg"});
}

// The digest goes through the component's cryptographic library, which a scene without
// a certificate leaves unset.
void CriptografiaOpenSSL(Cenario& s) { s.c.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL); }

// The ten operations, the cancellation and the substitution naming the NFS-e's series
// (required by the family).
const std::vector<OperacaoComponente>& OperacoesiiBrasil() {
  static const std::vector<OperacaoComponente> ops = [] {
    std::vector<OperacaoComponente> r = OperacoesABRASFv2();
    for (OperacaoComponente& op : r) {
      if (op.Metodo == tmCancelarNFSe)
        op.Executar = [](Cenario& s) {
          TInfCancelamento inf;
          inf.NumeroNFSe = "7";
          inf.SerieNFSe = "1";
          inf.CodCancelamento = "1";
          s.c.CancelarNFSe(inf);
        };
      if (op.Metodo == tmSubstituirNFSe)
        op.Executar = [](Cenario& s) {
          s.NovaNota();
          s.c.SubstituirNFSe("7", "1", "1", "Erro de digitacao", "1", "");
        };
    }
    return r;
  }();
  return ops;
}

TVexaNFSeProvideriiBrasil204& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProvideriiBrasil204&>(*s.c.Provider());
}

}  // namespace

TEST(IIBrasil, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.04", "2.00", ""}) {
    OpcoesCenario o = IIBrasil();
    o.Versao = versao;
    EXPECT_NE(dynamic_cast<TVexaNFSeProvideriiBrasil204*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

// Every operation in both environments: the standard wrapper, the range query answered
// by ConsultarNfsePorFaixaResposta; the four messages that carry Integridade and only
// those; the service's message read from each answer.
TEST(IIBrasil, GoldenRequestsOfTheTenOperationsInBothEnvironments) {
  const std::set<TMetodo> comIntegridade = {tmGerar, tmConsultarNFSePorRps, tmCancelarNFSe, tmSubstituirNFSe};
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesiiBrasil()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(IIBrasil(producao));
      CriptografiaOpenSSL(s);
      s.Responder("<ns1:" + NomesDe(op.Metodo).Acao + "Response xmlns:ns1=\"http://nfse.abrasf.org.br\"><outputXML>" +
                  EscaparTextoXml(RespostaComErro(Resposta(op.Metodo), "E160", "Teste")) + "</outputXML></ns1:" +
                  NomesDe(op.Metodo).Acao + "Response>");
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/" + NomesDe(op.Metodo).Acao);
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      const std::string enviado = MensagemEnviada(s, op.Metodo);
      EXPECT_EQ(enviado, r.ArquivoEnvio);
      EXPECT_EQ(enviado.find("<Integridade>") != std::string::npos, comIntegridade.count(op.Metodo) == 1)
          << enviado;
      EXPECT_EQ(s.Ultima().CertificadoCliente, false);
    }
  }
  ConferirGolden("iibrasil_requisicoes.txt", tabela);
}

// The unitary request ends with the digest of the root's content (printable ASCII only)
// followed by the access key, SHA-512 in lower-case hex.
TEST(IIBrasil, UnitaryRequestEndsWithTheIntegrityDigest) {
  Cenario s(IIBrasil());
  CriptografiaOpenSSL(s);
  s.NovaNota("10");
  s.c.Emitir("1", meUnitario, false);
  const std::string& enviado = s.c.WebService().Emite().ArquivoEnvio;
  const std::string fim = "</Integridade></GerarNfseEnvio>";
  ASSERT_GE(enviado.size(), fim.size() + 128);
  ASSERT_EQ(enviado.substr(enviado.size() - fim.size()), fim) << enviado;
  const std::size_t ini = enviado.rfind("<Integridade>");
  ASSERT_NE(ini, std::string::npos);
  const std::string digest = enviado.substr(ini + 13, enviado.size() - fim.size() - ini - 13);
  ASSERT_EQ(digest.size(), 128u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
  // Recomputed here over the message without the element.
  const std::string semIntegridade = enviado.substr(0, ini) + "</GerarNfseEnvio>";
  const std::size_t abre = semIntegridade.find('>', semIntegridade.find("<GerarNfseEnvio")) + 1;
  const std::string conteudo =
      semIntegridade.substr(abre, semIntegridade.size() - std::string("</GerarNfseEnvio>").size() - abre);
  std::string filtrado;
  for (unsigned char c : conteudo)
    if (c >= 33 && c <= 126) filtrado += static_cast<char>(c);
  EXPECT_EQ(digest, Sha512Hex(filtrado + "chave-acesso"));
  // The saved request holds it too, and the unitary send is sent as built.
  EXPECT_EQ(MensagemEnviada(s, tmGerar), enviado);
}

// The digest ignores blanks, tabs, line breaks and every non-ASCII character of the
// message; the access key takes part in Windows-1252.
TEST(IIBrasil, IntegrityDigestRules) {
  struct Caso {
    const char* Nome;
    std::string Mensagem, Chave, Bytes;
  };
  const std::vector<Caso> casos = {
      {"plain", "<A>1</A><B>x y</B>", "k1", "<A>1</A><B>xy</B>k1"},
      {"blanks tabs breaks", " <A>1</A>\r\n\t<B>x\ty</B>\n ", "k1", "<A>1</A><B>xy</B>k1"},
      {"another key", "<A>1</A><B>x y</B>", "k2", "<A>1</A><B>xy</B>k2"},
      {"accented key", "<A>1</A>", "chave\xC3\xA7\xC3\xA3o", "<A>1</A>chave\xE7\xE3o"},
      {"accented message", "<A>S\xC3\xA3o Jos\xC3\xA9</A>", "k1", "<A>SoJos</A>k1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Cenario s(IIBrasil());
    CriptografiaOpenSSL(s);
    s.c.Configuracoes().Geral().Emitente().WSChaveAcesso = c.Chave;
    EXPECT_EQ(s.c.GerarIntegridade(c.Mensagem), Sha512Hex(c.Bytes));
  }
  Cenario s(IIBrasil());
  CriptografiaOpenSSL(s);
  EXPECT_EQ(s.c.GerarIntegridade("<A>1</A>"), s.c.GerarIntegridade(" <A>1</A>\n"));
  s.c.Configuracoes().Geral().Emitente().WSChaveAcesso = "outra";
  EXPECT_NE(s.c.GerarIntegridade("<A>1</A>"), Sha512Hex("<A>1</A>chave-acesso"));
}

// Without the access key the four messages that carry the digest are not sent (X124);
// the lot query, which carries none, goes out.
TEST(IIBrasil, AccessKeyRequiredForTheDigest) {
  for (const OperacaoComponente& op : OperacoesiiBrasil()) {
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = IIBrasil();
    o.WSChaveAcesso = "";
    Cenario s(o);
    CriptografiaOpenSSL(s);
    s.Responder("<x/>");
    op.Executar(s);
    const bool comIntegridade = op.Metodo == tmGerar || op.Metodo == tmConsultarNFSePorRps ||
                                op.Metodo == tmCancelarNFSe || op.Metodo == tmSubstituirNFSe;
    if (comIntegridade) {
      EXPECT_TRUE(s.http->Requisicoes().empty());
      EXPECT_EQ(Itens(op.Resposta(s).Erros()), (std::vector<Item>{{"X124", "Emitente.WSChaveAcesso não informada."}}));
    } else {
      EXPECT_EQ(s.http->Requisicoes().size(), 1u);
    }
  }
}

// Rooms: none gives no element; two follow ValoresServico, each with its five children;
// more than 999 are all written with an alert.
TEST(IIBrasil, RoomsInTheRps) {
  {
    Cenario s(IIBrasil());
    CriptografiaOpenSSL(s);
    s.NovaNota("10");
    s.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps.find("Quartos"), std::string::npos);
  }
  Cenario s(IIBrasil());
  CriptografiaOpenSSL(s);
  TNFSe& n = s.NovaNota("10");
  for (int i = 1; i <= 2; ++i) {
    TQuartoCollectionItem* q = n.Quartos.New();
    q->CodigoInternoQuarto = 100 + i;
    q->QtdHospedes = i;
    q->CheckIn = EncodeDate(2024, 3, 10 + i);
    q->QtdDiarias = 3 * i;
    q->ValorDiaria = 150.5 * i;
  }
  s.c.Emitir("1", meUnitario, false);
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  // The last child of the declaration, after the values and the taker.
  const std::size_t valores = rps.find("</TomadorServico>");
  ASSERT_NE(valores, std::string::npos) << rps;
  ASSERT_LT(rps.find("</Valores>"), valores);
  EXPECT_EQ(rps.find("<Quartos><Quarto><CodigoInternoQuarto>101</CodigoInternoQuarto><QtdHospedes>1</QtdHospedes>"
                     "<CheckIn>2024-03-11</CheckIn><QtdDiaria>3</QtdDiaria><ValorDiaria>150.50</ValorDiaria></Quarto>"
                     "<Quarto><CodigoInternoQuarto>102</CodigoInternoQuarto><QtdHospedes>2</QtdHospedes>"
                     "<CheckIn>2024-03-12</CheckIn><QtdDiaria>6</QtdDiaria><ValorDiaria>301.00</ValorDiaria></Quarto>"
                     "</Quartos></InfDeclaracaoPrestacaoServico>"),
            valores + std::string("</TomadorServico>").size())
      << rps;

  Cenario m(IIBrasil());
  CriptografiaOpenSSL(m);
  TNFSe& muitos = m.NovaNota("11");
  for (int i = 0; i < 1000; ++i) muitos.Quartos.New()->CodigoInternoQuarto = i + 1;
  auto w = Provedor(m).CriarGeradorXml(muitos);
  w->GerarXml();
  const std::string xml = w->Document().GetXml();
  std::size_t quartos = 0;
  for (std::size_t p = xml.find("<Quarto>"); p != std::string::npos; p = xml.find("<Quarto>", p + 1)) ++quartos;
  EXPECT_EQ(quartos, 1000u);
  bool alerta = false;
  for (const std::string& a : w->ListaDeAlertas)
    alerta = alerta || a.find("Número de ocorrências maior que o máximo permitido - Máximo 999") != std::string::npos;
  EXPECT_TRUE(alerta);
}

// The rooms of the INI form: written as Quartos001, Quartos002, read back, written
// again the same; "FIM" or a missing section ends the list.
TEST(IIBrasil, RoomsIniRoundTrip) {
  Cenario s(IIBrasil());
  CriptografiaOpenSSL(s);
  TNFSe n;
  n.IdentificacaoRps.Numero = "5";
  n.IdentificacaoRps.Serie = "A";
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  for (int i = 1; i <= 2; ++i) {
    TQuartoCollectionItem* q = n.Quartos.New();
    q->CodigoInternoQuarto = 7 * i;
    q->QtdHospedes = i + 1;
    q->CheckIn = EncodeDateTime(2024, 5, i, 14, 0, 0);
    q->QtdDiarias = i;
    q->ValorDiaria = 99.9 * i;
  }
  const std::string ini = Provedor(s).CriarGeradorXml(n)->GerarIni();
  EXPECT_NE(ini.find("[Quartos001]\r\nCodigoInternoQuarto=7\r\nQtdHospedes=2\r\nCheckIn=01/05/2024 14:00:00\r\n"
                     "QtdDiarias=1\r\nValorDiaria=99,9\r\n[Quartos002]"),
            std::string::npos)
      << ini;
  EXPECT_EQ(ini.find("[Quartos003]"), std::string::npos);

  TNFSe lida;
  auto r = Provedor(s).CriarLeitorXml(lida);
  r->Arquivo = ini;
  ASSERT_TRUE(r->LerIni());
  ASSERT_EQ(lida.Quartos.Count(), 2);
  EXPECT_EQ(lida.Quartos.Items(1)->CodigoInternoQuarto, 14);
  EXPECT_DOUBLE_EQ(lida.Quartos.Items(1)->ValorDiaria, 199.8);
  EXPECT_EQ(Provedor(s).CriarGeradorXml(lida)->GerarIni(), ini);

  TNFSe fim;
  auto rf = Provedor(s).CriarLeitorXml(fim);
  rf->Arquivo = "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[Quartos001]\r\nCodigoInternoQuarto=3\r\n"
                "[Quartos002]\r\nCodigoInternoQuarto=FIM\r\n[Quartos003]\r\nCodigoInternoQuarto=9\r\n";
  ASSERT_TRUE(rf->LerIni());
  ASSERT_EQ(fim.Quartos.Count(), 1);
  EXPECT_EQ(fim.Quartos.Items(0)->CodigoInternoQuarto, 3);
}

// RPS 12/A series 1: the RPS identifier is "Rps121" (the base's is "Rps_121"); as in the
// base, no attribute carries it.
TEST(IIBrasil, RpsId) {
  Cenario s(IIBrasil());
  CriptografiaOpenSSL(s);
  TNFSe& n = s.NovaNota("12/A");
  n.IdentificacaoRps.Serie = "1";
  s.c.Emitir("1", meUnitario, false);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().InfID.ID, "Rps121");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps.find("\"Rps_"), std::string::npos);
}

// The summary answers of the unitary send and of the query by RPS: number, series,
// code and the Base64 link decoded; without InformacoesNfse X202; a plain-text answer
// one error with an empty code and that text, then X202. No NFS-e is loaded or saved.
TEST(IIBrasil, SummaryAnswers) {
  const std::string link = "https://nfse.cidade.teste/consulta?n=321&c=AB12";
  const std::string info = "<InformacoesNfse><NumeroNfse>321</NumeroNfse><SerieNfse>U</SerieNfse>"
                           "<CodigoVerificacao>AB12</CodigoVerificacao><LinkNfse>" +
                           Base64(link) + "</LinkNfse></InformacoesNfse>";
  for (TMetodo m : {tmGerar, tmConsultarNFSePorRps}) {
    const OperacaoComponente& op = OperacaoABRASFv2(m);
    SCOPED_TRACE(op.Nome);
    {
      Cenario s(IIBrasil());
      CriptografiaOpenSSL(s);
      s.Responder("<ns1:X xmlns:ns1=\"http://nfse.abrasf.org.br\"><outputXML>" +
                  EscaparTextoXml(InformacoesNfse(Resposta(m), info)) + "</outputXML></ns1:X>");
      op.Executar(s);
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
      EXPECT_TRUE(r.Sucesso);
      EXPECT_EQ(r.NumeroNota, "321");
      EXPECT_EQ(r.SerieNota, "U");
      EXPECT_EQ(r.CodigoVerificacao, "AB12");
      EXPECT_EQ(r.Link, link);
      EXPECT_TRUE(ArquivosTerminadosEm(s.dir.path(), "-nfse.xml").empty());
    }
    {
      Cenario s(IIBrasil());
      CriptografiaOpenSSL(s);
      s.Responder("<ns1:X xmlns:ns1=\"http://nfse.abrasf.org.br\"><outputXML>" +
                  EscaparTextoXml(InformacoesNfse(Resposta(m), "")) + "</outputXML></ns1:X>");
      op.Executar(s);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()),
                (std::vector<Item>{{"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}));
    }
    {
      Cenario s(IIBrasil());
      CriptografiaOpenSSL(s);
      s.ResponderTexto("Servico indisponivel & em manutencao");
      op.Executar(s);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()),
                (std::vector<Item>{{"", "Servico indisponivel & em manutencao"},
                                   {"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}));
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// A message whose root is left open gets no digest: X999, the message as it was.
TEST(IIBrasil, MessageWithoutTheRootEndTagIsRefused) {
  Cenario s(IIBrasil());
  CriptografiaOpenSSL(s);
  TNFSeEmiteResponse& r = s.c.WebService().Emite();
  const std::string aberta = "<GerarNfseEnvio xmlns=\"" + kNsABRASF + "\"><Rps><Numero>1</Numero></Rps>";
  r.ArquivoEnvio = aberta;
  dynamic_cast<TVexaNFSeProvideriiBrasil204&>(*s.c.Provider()).ValidarSchema(r, tmGerar);
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_EQ(r.ArquivoEnvio, aberta);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

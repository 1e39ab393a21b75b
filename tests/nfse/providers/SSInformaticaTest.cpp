// The SSInformatica family over the recording transport: golden requests of every
// operation in both environments with a fixed clock and nonce, the WS-Security header
// of each request (its token identifier computed here independently with OpenSSL), fresh
// nonces from the secure source, the credentials required, and the unitary send's
// answer path.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <set>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "SSInformatica.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

OpcoesCenario SSInformatica(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SSInformatica";
  o.Versao = "2.03";
  o.Producao = Producao;
  return o;
}

class RelogioFixo : public platform::IVexaClock {
public:
  TDateTime Agora = EncodeDateTime(2024, 3, 15, 10, 31, 5, 0);
  TDateTime Now() override { return Agora; }
};

// The component's time-zone setting fixed to a text; the process-wide one, which the
// component copies when it writes, is put back afterwards.
class FusoFixo {
public:
  FusoFixo(Cenario& s, const std::string& AFuso) {
    antes_.Assign(TimeZoneConf());
    TTimeZoneConf& tz = s.c.Configuracoes().WebServices().TimeZoneConf();
    tz.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    tz.SetTimeZoneStr(AFuso);
  }
  ~FusoFixo() { TimeZoneConf().Assign(antes_); }

private:
  TTimeZoneConf antes_;
};

TVexaNFSeProviderSSInformatica203& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderSSInformatica203&>(*s.c.Provider());
}

std::string Base64(const std::string& dados) {
  std::string r(4 * ((dados.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
  r.resize(static_cast<size_t>(n));
  return r;
}

std::string Sha1(const std::string& dados) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(dados.data(), dados.size(), md, &n, EVP_sha1(), nullptr);
  return std::string(reinterpret_cast<const char*>(md), n);
}

const std::string kSeguranca =
    "<wsse:Security soapenv:mustUnderstand=\"1\" "
    "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
    "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">";

// The header expected for these values, the identifier computed here.
std::string CabecalhoEsperado(const std::string& Usuario, const std::string& CNPJ, const std::string& Nonce,
                              const std::string& Criacao) {
  const std::string n = Base64(Nonce), p = Base64(CNPJ);
  return kSeguranca + "<wsse:UsernameToken wsu:Id=\"UsernameToken-" + Base64(Sha1(n + Criacao + p)) +
         "\"><wsse:Username>" + Usuario +
         "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#PasswordText\">" + p +
         "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" + n + "</wsse:Nonce><wsu:Created>" + Criacao +
         "</wsu:Created></wsse:UsernameToken></wsse:Security>";
}

// The content of the request's soapenv:Header.
std::string CabecalhoSoap(const std::string& Envelope) {
  const std::string abre = "<soapenv:Header>";
  const size_t i = Envelope.find(abre);
  const size_t f = Envelope.find("</soapenv:Header>");
  if (i == std::string::npos || f == std::string::npos) return "<sem cabeçalho>";
  return Envelope.substr(i + abre.size(), f - i - abre.size());
}

std::string RespostaPadrao(TMetodo m, const std::string& abrasf) {
  const std::string& acao = NomesDe(m).Acao;
  return "<ns2:" + acao + "Response xmlns:ns2=\"http://nfse.abrasf.org.br\"><outputXML>" + EscaparTextoXml(abrasf) +
         "</outputXML></ns2:" + acao + "Response>";
}

}  // namespace

TEST(SSInformatica, FactoryServesVersion203Only) {
  OpcoesCenario o = SSInformatica();
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderSSInformatica203*>(Cenario(o).c.Provider().get()), nullptr);
  for (const char* versao : {"2.01", "2.04"}) {
    o.Versao = versao;
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSSInformatica203*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

// Every request with the clock and the nonce fixed; each carries the security header
// built for it, the message escaped in nfseDadosMsg, and its answer is read.
TEST(SSInformatica, GoldenRequestsOfEveryOperationInBothEnvironments) {
  RelogioFixo relogio;
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(SSInformatica(producao));
      FusoFixo fuso(s, "-03:00");
      Provedor(s).Relogio = &relogio;
      Provedor(s).Sorteio = [] { return 12345678u; };
      std::string abrasf = RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste");
      if (op.Metodo == tmGerar) abrasf = "<nfseDadosMsg>" + EscaparTextoXml(abrasf) + "</nfseDadosMsg>";
      s.Responder(op.Metodo == tmGerar ? "<ns2:GerarNfseResponse xmlns:ns2=\"http://nfse.abrasf.org.br\"><outputXML>" +
                                             abrasf + "</outputXML></ns2:GerarNfseResponse>"
                                       : RespostaPadrao(op.Metodo, abrasf));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      EXPECT_EQ(CabecalhoSoap(s.Ultima().Body),
                CabecalhoEsperado("usuario", "11222333000181", "12345678", "2024-03-15T10:31:05-03:00"));
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      // The service's message first (the base reading may add its own after it).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
    }
  }
  ConferirGolden("ssinformatica_requisicoes.txt", tabela);
}

// The values of the header: the nonce 7 is the Base64 of "7"; the CNPJ as configured,
// punctuation included (another password and identifier than the digits); the user
// escaped; the offset of the time-zone setting ends the creation time.
TEST(SSInformatica, HeaderValues) {
  struct Caso {
    std::string usuario, cnpj, fuso;
    std::uint32_t nonce;
    std::string usuarioEnviado;
  };
  const std::vector<Caso> casos = {
      {"usuario", "11222333000181", "-03:00", 7, "usuario"},
      {"usuario", "11.222.333/0001-81", "-04:00", 0, "usuario"},
      {"Loja & <Filial>", "11222333000181", "+01:30", 99999998, "Loja &amp; &lt;Filial&gt;"},
  };
  RelogioFixo relogio;
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.cnpj + " " + k.fuso);
    OpcoesCenario o = SSInformatica();
    o.WSUser = k.usuario;
    Cenario s(o);
    FusoFixo fuso(s, k.fuso);
    s.c.Configuracoes().Geral().Emitente().CNPJ = k.cnpj;
    Provedor(s).Relogio = &relogio;
    Provedor(s).Sorteio = [&] { return k.nonce; };
    s.c.ConsultarLoteRps("P1");
    const std::string cabecalho = CabecalhoSoap(s.Ultima().Body);
    EXPECT_EQ(cabecalho, CabecalhoEsperado(k.usuarioEnviado, k.cnpj, std::to_string(k.nonce),
                                           "2024-03-15T10:31:05" + k.fuso));
    EXPECT_EQ(TextoEm(cabecalho, {"UsernameToken", "Username"}), k.usuario);
  }
  // The nonce 7 travels as the Base64 of the text "7".
  EXPECT_NE(CabecalhoWSSecuritySSInformatica("u", "1", 7, "C").find("Base64Binary\">Nw==</wsse:Nonce>"),
            std::string::npos);
}

// Without an injected draw the nonce comes from the secure source: two requests in a
// row (same second) carry different nonces and identifiers; every draw is in range.
TEST(SSInformatica, EachRequestDrawsANewNonce) {
  Cenario s(SSInformatica());
  std::set<std::string> nonces, ids;
  for (int i = 0; i < 2; ++i) {
    s.c.ConsultarLoteRps("P1");
    const std::string cabecalho = CabecalhoSoap(s.Ultima().Body);
    nonces.insert(TextoEm(cabecalho, {"UsernameToken", "Nonce"}));
    const size_t id = cabecalho.find("wsu:Id=\"");
    ASSERT_NE(id, std::string::npos);
    ids.insert(cabecalho.substr(id, cabecalho.find('"', id + 8) - id));
  }
  EXPECT_EQ(nonces.size(), 2u);
  EXPECT_EQ(ids.size(), 2u);
  for (int i = 0; i < 1000; ++i) ASSERT_LT(SortearNonceSeguro(), 99999999u);
}

TEST(SSInformatica, UserAndCnpjAreRequired) {
  struct Caso {
    std::string usuario, cnpj;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"", "11222333000181", {{"X119", "Emitente.WSUser não informado."}}},
      {"usuario", "", {{"X130", "Emitente.CNPJ não informado."}}},
      {" ", " ", {{"X119", "Emitente.WSUser não informado."}, {"X130", "Emitente.CNPJ não informado."}}},
  };
  for (const Caso& k : casos) {
    OpcoesCenario o = SSInformatica();
    o.WSUser = k.usuario;
    o.WSSenha = "";  // never used by the family
    Cenario s(o);
    s.c.Configuracoes().Geral().Emitente().CNPJ = k.cnpj;
    s.c.ConsultarLoteRps("P1");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaLoteRps().Erros()), k.erros);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// Only the RPS is signed; rates with two decimals; prefixed answers are read.
TEST(SSInformatica, SignsTheRpsOnly) {
  Cenario s(SSInformatica());
  s.NovaNota();
  s.Responder(RespostaPadrao(tmRecepcionar, RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico"});
  EXPECT_EQ(TextoEm(s.c.NotasFiscais().Items(0)->XmlRps,
                    {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"}),
            "5.00");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/RecepcionarLoteRps");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

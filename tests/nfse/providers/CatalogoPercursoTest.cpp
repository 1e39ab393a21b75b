// Every municipality of the embedded catalogue, the way a user meets it: its code set in
// the component, one invoice issued through the recording transport. Each one either
// reaches the sending (a request recorded) or is told, before anything is sent, which
// catalogue key its installation must add. An exception leaving Emitir, a municipality
// whose provider family is built but gets no provider, and a refusal that names no
// catalogue key are faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

enum TDesfecho { dEnviado, dFaltaNoCatalogo, dSemProvedor, dExcecao, dRecusaSemChave };

const char* NomeDesfecho(TDesfecho d) {
  switch (d) {
    case dEnviado: return "enviado";
    case dFaltaNoCatalogo: return "falta no catálogo";
    case dSemProvedor: return "sem provedor";
    case dExcecao: return "exceção";
    case dRecusaSemChave: return "recusa sem chave";
  }
  return "?";
}

struct TResultado {
  std::string Codigo, Nome, Provedor, Versao;
  TDesfecho Desfecho = dEnviado;
  std::string Mensagem;  // the error (or exception) that stopped it
};

// A catalogue key named in a message ("chave ProNameSpace", "chave Params") or in the
// line its correction tells the installation to add ("ProRecepcionar=...").
bool NomeiaChave(const std::string& Texto) {
  static const std::regex chave(R"(chave (Pro|Hom)[A-Za-z]+|chave Params|linha "(Pro|Hom)[A-Za-z]+=|linha "Params=)");
  return std::regex_search(Texto, chave);
}

bool FamiliaConstruida(TnfseProvedor p) {
  for (TVersaoNFSe v : {ve100, ve101, ve102, ve103, ve200, ve201, ve202, ve203, ve204})
    if (TVexaNFSeXProviderManager::Registrado(p, v)) return true;
  return false;
}

// The shared scene, moved from its test municipality to the catalogue's municipality
// Codigo.
class Percurso {
public:
  Percurso() : cert_(testsupport::MakeTestCert(dir_.path(), "empresa")) {}

  TResultado Emitir(const std::string& Codigo) {
    TResultado r;
    r.Codigo = Codigo;
    teste::OpcoesCenario o;
    o.Provedor = "Ginfes";  // any built family: the scene starts at its test municipality
    o.WSUser = "11222333000181";  // some services log in with the CNPJ
    teste::Cenario s(o);
    TConfiguracoesNFSe& cfg = s.c.Configuracoes();
    cfg.Geral().CNPJPrefeitura = "11222333000181";
    // The embedded catalogue alone: an installation's lines would take its place.
    cfg.WebServices().Params.clear();
    // A real signature (some families hash with the certificate): one certificate for
    // the whole walk in place of the scene's marking signer.
    s.c.SetOnAntesDeAssinar(nullptr);
    cfg.Geral().SetSSLLib(libOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Certificados().SetArquivoPFX(cert_.PfxFile.string());
    cfg.Certificados().SetSenha("1234");
    try {
      cfg.Geral().SetCodigoMunicipio(std::stoi(Codigo));
    } catch (const std::exception& E) {
      r.Desfecho = dSemProvedor;
      r.Mensagem = E.what();
      return r;
    }
    r.Nome = cfg.Geral().xMunicipio();
    r.Provedor = cfg.Geral().xProvedor();
    r.Versao = VersaoNFSeToStr(cfg.Geral().Versao);
    if (!s.c.Provider()) {
      r.Desfecho = dSemProvedor;
      r.Mensagem = FamiliaConstruida(cfg.Geral().Provedor) ? "família construída" : "família não construída";
      return r;
    }
    s.c.Provider()->ConfigSchemas().Validar = false;
    // Changing the library above replaced the scene's recording transport.
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(s.c.SSL());
    // As many invoices as the provider's lot takes at least; RPS numbers of their own,
    // the municipality's code where the invoice names one.
    const TConfigGeral& g = s.c.Provider()->ConfigGeral();
    for (int i = 0; i < std::max(1, g.NumMinRpsEnviar); ++i) {
      TNFSe& n = s.NovaNota(std::to_string(10 + i));
      n.IdentificacaoRps.Serie = "1";  // some services take numeric series only
      n.DataEmissaoRps = n.DataEmissao;  // as the program's notes have it (the DSF digest takes it)
      n.NaturezaOperacao = no1;
      n.Servico.Valores.ValorIss = 5;
      n.Servico.CodigoCnae = "9602501";
      n.Servico.CodigoTributacaoMunicipio = "0601";
      n.Servico.CodigoMunicipio = n.Tomador.Endereco.CodigoMunicipio = Codigo;
      n.Servico.MunicipioIncidencia = std::stoi(Codigo);
      n.Tomador.Endereco.UF = cfg.Geral().xUF();
    }
    try {
      // A service that gives a token first is reached by asking for it.
      if (g.ServicosDisponibilizados().GerarToken) s.c.GerarToken();
      if (http.Requisicoes().empty() && !g.ServicosDisponibilizados().GerarToken)
        s.c.Emitir("1", meAutomatico, false);
    } catch (const std::exception& E) {
      r.Desfecho = dExcecao;
      r.Mensagem = E.what();
      return r;
    }
    if (!http.Requisicoes().empty()) return r;
    const TNFSeWebserviceResponse& resp = g.ServicosDisponibilizados().GerarToken
                                              ? static_cast<const TNFSeWebserviceResponse&>(s.c.WebService().GerarToken())
                                              : s.c.WebService().Emite();
    for (int i = 0; i < resp.Erros().Count(); ++i) {
      const auto& item = resp.Erros().Items(i);
      if (!r.Mensagem.empty()) r.Mensagem += " | ";
      r.Mensagem += item.Codigo + " " + item.Descricao + (item.Correcao.empty() ? "" : " [" + item.Correcao + "]");
    }
    r.Desfecho = NomeiaChave(r.Mensagem) ? dFaltaNoCatalogo : dRecusaSemChave;
    return r;
  }

private:
  testsupport::TempDir dir_;
  testsupport::TestCert cert_;
};

TEST(CatalogoPercurso, EveryMunicipalityReachesSendingOrIsToldTheMissingKey) {
  const auto catalogo = CatalogoNFSe({}, "");
  ASSERT_NE(catalogo, nullptr);
  Percurso percurso;
  std::vector<TResultado> resultados;
  for (const std::string& sec : catalogo->Sections()) {
    if (sec.empty() || !std::all_of(sec.begin(), sec.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    const std::string prov = catalogo->ReadString(sec, "Provedor");
    if (prov.empty()) continue;
    resultados.push_back(percurso.Emitir(sec));
  }

  // The table: outcome by provider family, then every municipality that is not sent.
  std::map<std::string, std::map<std::string, int>> tabela;
  std::map<TDesfecho, int> totais;
  for (const TResultado& r : resultados) {
    ++tabela[r.Provedor.empty() ? "(nenhum)" : r.Provedor][NomeDesfecho(r.Desfecho)];
    ++totais[r.Desfecho];
  }
  std::printf("\n%-22s %s\n", "provedor", "desfechos");
  for (const auto& [prov, d] : tabela) {
    std::string linha;
    for (const auto& [nome, n] : d) linha += std::string(linha.empty() ? "" : ", ") + nome + " " + std::to_string(n);
    std::printf("%-22s %s\n", prov.c_str(), linha.c_str());
  }
  std::printf("\n");
  for (const TResultado& r : resultados)
    if (r.Desfecho != dEnviado)
      std::printf("%s %-30s %-16s %-5s %-18s %s\n", r.Codigo.c_str(), r.Nome.c_str(), r.Provedor.c_str(),
                  r.Versao.c_str(), NomeDesfecho(r.Desfecho), r.Mensagem.c_str());
  std::printf("\ntotal %zu: enviado %d, falta no catálogo %d, sem provedor %d, exceção %d, recusa sem chave %d\n",
              resultados.size(), totais[dEnviado], totais[dFaltaNoCatalogo], totais[dSemProvedor], totais[dExcecao],
              totais[dRecusaSemChave]);

  // The faults: each one named with its municipality.
  for (const TResultado& r : resultados) {
    SCOPED_TRACE(r.Codigo + " " + r.Nome + " (" + r.Provedor + " " + r.Versao + ")");
    EXPECT_NE(r.Desfecho, dExcecao) << r.Mensagem;
    EXPECT_NE(r.Desfecho, dRecusaSemChave) << r.Mensagem;
    if (r.Desfecho == dSemProvedor) {
      EXPECT_NE(r.Mensagem, "família construída");
    }
  }
  // The walk reached the catalogue's municipalities, and most of them send.
  EXPECT_GT(resultados.size(), 1000u);
  EXPECT_GT(totais[dEnviado], totais[dFaltaNoCatalogo]);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

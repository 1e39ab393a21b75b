// The component as the answer-reading benchmarks run it: the municipality 9999901 on the
// provider and version given, in production, every request answered by the test
// transport with one text, nothing saved (the NFS-e files only when asked), no schema
// check; a period query read into its list.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "BenchSupport.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"

struct TComponenteBench {
  std::filesystem::path dir;
  vexa::TVexaNFSeX c;
  vexa::TDFeHttpTeste* http = nullptr;

  TComponenteBench(const std::string& AProvedor, const std::string& AVersao, const std::string& AResposta,
                   bool ASalvarNotas = false) {
    dir = benchsupport::PastaTemporaria("quorvane-bench");
    if (dir.empty()) throw std::runtime_error("no temporary folder could be made");
    vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.Arquivos().SetPathSalvar(dir.string());
    cfg.Arquivos().SetPathSchemas(dir.string());
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    cfg.Arquivos().Salvar = ASalvarNotas;
    cfg.WebServices().Ambiente = vexa::taProducao;
    vexa::TEmitenteConfNFSe& e = cfg.Geral().Emitente();
    e.CNPJ = "11222333000181";
    e.InscMun = "12345";
    e.WSUser = "usuario";
    e.WSSenha = "senha";
    cfg.WebServices().Params = {"[9999901]", "Nome=Cidade Teste", "UF=SC", "Provedor=" + AProvedor, "Versao=" + AVersao,
                                "ProRecepcionar=https://producao.cidade.teste/ws"};
    cfg.Geral().SetCodigoMunicipio(9999901);
    c.Provider()->ConfigSchemas().Validar = false;
    http = &vexa::TDFeHttpTeste::Instalar(c.SSL());
    http->Responder(200, AResposta);
  }
  ~TComponenteBench() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  TComponenteBench(const TComponenteBench&) = delete;
  TComponenteBench& operator=(const TComponenteBench&) = delete;

  // One period query; the number of NFS-e read into the list.
  int Ler() {
    c.ConsultarNFSePorPeriodo(vexa::EncodeDate(2026, 3, 1), vexa::EncodeDate(2026, 3, 31));
    return c.NotasFiscais().Count();
  }
};
